// The application object: holds the application title and shows start-up failures in the standard
// error box. UI thread only.
#pragma once

#include <QApplication>
#include <QString>

class TessarlineApplication : public QApplication {
    Q_OBJECT
public:
    // Qt sees only the program name: every command-line argument is a file name for the viewer,
    // so none may be taken as a Qt option.
    TessarlineApplication(int& argc, char** argv);

    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // The standard error box: modal, captioned with the title, the message and an OK button.
    void ShowException(const QString& message);

private:
    QString title_;
};

// The running application object.
TessarlineApplication* Application();
