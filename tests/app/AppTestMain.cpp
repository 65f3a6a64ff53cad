// Test entry point of the shell: runs under the viewer's own application object, headless.
#include "TessarlineApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TessarlineApplication app(argc, argv);
    app.SetTitle("Tessarline");
    return RUN_ALL_TESTS();
}
