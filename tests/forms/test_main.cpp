// The forms tests run on Qt's offscreen platform unless QT_QPA_PLATFORM names another, with the
// forms layer's QApplication made before anything draws.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdlib>

#include "Forms.h"
#include "QRRegister.h"

using namespace vela;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize();
    RegisterReportClasses();
    return RUN_ALL_TESTS();
}
