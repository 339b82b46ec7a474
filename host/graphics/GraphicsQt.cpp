// The graphics layer's Qt side: what Qt has to say, passed to the program's handler.
#include <QString>
#include <QtGlobal>

#include <mutex>

#include "Graphics.h"

namespace vela {

namespace {

std::mutex& HandlerLock()
{
    static std::mutex M;
    return M;
}

TGraphicsMessageHandler& Handler()
{
    static TGraphicsMessageHandler H;
    return H;
}

void PassOn(QtMsgType Type, const QMessageLogContext&, const QString& Message)
{
    // Debugging chatter, and the note that a session without XDG_RUNTIME_DIR gets a default one,
    // are nothing a user can act on.
    if (Type == QtDebugMsg || Type == QtInfoMsg || Message.startsWith(QLatin1String("QStandardPaths:"))) return;
    TGraphicsMessageHandler Copy;
    {
        std::lock_guard<std::mutex> Lock(HandlerLock());
        Copy = Handler();
    }
    const TGraphicsMessageKind Kind = Type == QtWarningMsg    ? TGraphicsMessageKind::Warning
                                      : Type == QtCriticalMsg ? TGraphicsMessageKind::Critical
                                                              : TGraphicsMessageKind::Fatal;
    if (Copy) Copy(Kind, Message.toStdString());
    if (Type == QtFatalMsg) std::abort();
}

}  // namespace

void SetGraphicsMessageHandler(TGraphicsMessageHandler H)
{
    const bool Set = static_cast<bool>(H);
    {
        std::lock_guard<std::mutex> Lock(HandlerLock());
        Handler() = std::move(H);
    }
    qInstallMessageHandler(Set ? PassOn : nullptr);
}

}  // namespace vela
