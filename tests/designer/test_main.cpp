// The designer's tests run on Qt's offscreen platform unless QT_QPA_PLATFORM names another, with
// the forms layer's application made first (it registers the forms' own classes, which some
// sample forms hold).
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdlib>

#include "Forms.h"

using namespace vela;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize();
    return RUN_ALL_TESTS();
}
