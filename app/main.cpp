// Entry point of the viewer.
#include "CommandLine.h"
#include "TViewerMainF.h"
#include "TerminationSignals.h"
#include "TessarlineApplication.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>

// Works in two stages: the parsed command line may end the program with a text and an exit code,
// and only Open goes on to the window and its event loop.
int main(int argc, char** argv) {
    // With argc at 0 this gives an empty list instead of a range that starts past its end.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    // Answered before the application object is made: no display is needed for them.
    const CommandLine::Parsed command = CommandLine::Parse(arguments);
    switch (command.action) {
    case CommandLine::Action::Help:
        std::cout << CommandLine::Usage();
        return 0;
    case CommandLine::Action::Version:
        std::cout << CommandLine::VersionText();
        return 0;
    case CommandLine::Action::Refuse:
        std::cerr << "tessarline: " << command.error << "\nTry 'tessarline --help'.\n";
        return CommandLine::kUsageExit;
    case CommandLine::Action::Open:
        break;
    }
    TessarlineApplication app(argc, argv);
    app.SetTitle("Tessarline");
    TerminationSignals termination;
    try {
        auto form = std::make_unique<TViewerMainF>(arguments);
        ViewerMainF = form.get();
        form->show();
        app.exec();
        ViewerMainF = nullptr;
    } catch (const std::exception& e) {
        // Unwinding has destroyed the form by now, but app, declared outside the try, is still
        // there to show the message.
        app.ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        app.ShowException(QString());
    }
    return 0;
}
