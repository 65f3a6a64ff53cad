// Entry point of the viewer.
#include "TViewerMainF.h"
#include "TerminationSignals.h"
#include "TessarlineApplication.h"

#include <algorithm>
#include <exception>
#include <memory>

int main(int argc, char** argv) {
    // Skips the program name; the minimum keeps the range valid and empty when argc is 0.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    TessarlineApplication app(argc, argv);
    app.SetTitle("Tessarline");
    // In place before the form is built: a signal during start-up leaves its byte in the socket
    // until an event loop runs.
    TerminationSignals termination;
    try {
        auto form = std::make_unique<TViewerMainF>(arguments);
        ViewerMainF = form.get();
        form->show();
        app.exec();
        ViewerMainF = nullptr;
    } catch (const std::exception& e) {
        app.ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        app.ShowException(QString());
    }
    return 0;
}
