// The graphics layer's Qt side, for other Qt-based host code (the forms layer's preview window)
// and for the graphics layer's own implementation. Not for the package: public headers stay free
// of Qt.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Graphics.h"
#include "PageOutput.h"
#include "RecordedPage.h"

namespace vela {

namespace graphics_qt {

// Makes sure a QGuiApplication exists before fonts or paint devices are used: uses the running
// application (a QApplication of the forms layer, say), or creates one, on the "offscreen"
// platform unless QT_QPA_PLATFORM says otherwise or a display is available. EInvalidGraphicOperation
// when only a QCoreApplication runs.
void EnsureGuiApplication();

// The family ResolveFontFamily gives, as a QString.
QString ResolveFamily(const std::string& Name);

// The Qt font that draws Font at Dpi: its FontDrawSize in points at that resolution, pixel size
// rounded to whole pixels (Qt's font engines work in whole pixels), hinting and shaping off.
// For exact placement replay a recorded page instead.
QFont QtFont(const TFont& Font, int Dpi);

// Replays a page onto a painter, Scale device pixels per recorded pixel (1 for output at the
// page's resolution). Hairlines (pen width 0 or 1), and wider lines that the scale makes thinner
// than a device pixel, are one device pixel wide at any scale.
// The painter's state is restored afterwards.
void ReplayPage(const TRecordedPage& Page, QPainter& Painter, qreal Scale = 1.0);
// Prints checked pages on the system's printer the options name (PrintPages, once no spooler
// takes the job).
void PrintOnPrinter(TPageSpan Pages, const TPrintOptions& Options);

}  // namespace graphics_qt

namespace graphics_detail {

// A font family and style at the reference pixel size. Text of any size is laid out at this
// size and scaled, so metrics are exactly proportional to the size (Qt's engines round the
// pixel size to whole pixels otherwise). 128 pixels to the em is exact for fonts of 2048 units
// to the em (TrueType's usual), and small enough for Qt to cache glyph metrics.
struct TFontFace {
    static constexpr int ReferencePixels = 128;
    QFont Font;         // at ReferencePixels
    double Ascent = 0;  // at ReferencePixels
    double Descent = 0;
    double UnderlinePos = 0;  // below the baseline, at ReferencePixels
    double StrikeOutPos = 0;  // above the baseline
    double LineWidth = 0;     // of underline and strike-out
    // Whether a character lays out on its own (no shaping): a text of such characters advances
    // by the sum of their advances.
    static bool IsSimple(char32_t C);
    // Whether a character belongs to a script whose text must be shaped to be read (letters
    // joined, reordered or combined, marks placed): Hebrew, Arabic, Syriac, Thaana, N'Ko, the
    // Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer, Mongolian and their presentation forms.
    // Such characters are never simple.
    static bool NeedsShaping(char32_t C);
    // Whether UTF-8 text holds such a character.
    static bool NeedsShaping(std::string_view Utf8);
    // Lays UTF-8 text out on one line as measurement and every output place it: in the face's
    // font, unshaped (characters advance by their own widths) except runs of the scripts that
    // need shaping, which are shaped; right-to-left runs in visual order. The line's origin is
    // at (0, 0), its baseline at the line's ascent.
    QTextLine LayOut(std::string_view Utf8, QTextLayout& Layout) const;
    // Advance of one character at ReferencePixels (cached as they are asked for; ASCII in a
    // table, -1 until known).
    mutable std::unordered_map<char32_t, double> Advances;
    mutable std::array<double, 128> AsciiAdvances = [] {
        std::array<double, 128> A;
        A.fill(-1);
        return A;
    }();
    // Advance of UTF-8 text at ReferencePixels.
    double Advance(std::string_view Utf8) const;
    // Ink of one character at ReferencePixels, relative to its origin on the baseline (cached).
    mutable std::unordered_map<char32_t, QRectF> Inks;
    // The box the glyphs of UTF-8 text cover at ReferencePixels, its origin on the baseline at
    // the start of the text (empty for blanks only). False when the text needs shaping, whose
    // ink is not the sum of its characters'.
    bool InkBounds(std::string_view Utf8, QRectF& Box) const;
};

// The face for a font name (as the TFont gives it) and style bits; created on first use, kept
// until the application goes.
const TFontFace& FontFace(const std::string& Name, TFontStyles Style);
// Changes whenever the faces are dropped (the application went): holders of face pointers
// compare it before they use one.
uint64_t FontGeneration();

// EOutputError naming What when there are no pages or one is missing.
void CheckPages(TPageSpan Pages, const char* What);
// Tells the output progress of the current TOutputProgressScope that Done of Total pages are
// drawn; EOutputCancelled ("What: cancelled") when it says stop.
void PageDone(int Done, int Total, const std::string& What);
// The same without raising: false when the work is to stop.
bool PageProgress(int Done, int Total);

}  // namespace graphics_detail

}  // namespace vela
