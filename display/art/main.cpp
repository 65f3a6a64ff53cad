// The artwork generator: draws the transport strip's images or the image buttons' faces into a
// folder. Usage: tessarline-artgen strip|faces <folder>
#include "FaceArt.h"
#include "StripArt.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

namespace {

bool WriteStrip(const QString& folder) {
    // The &= below does not short-circuit: after a failed save the remaining images are still
    // drawn and written, and the result stays false.
    bool ok = true;
    for (const int scale : {1, 2}) {
        const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
        ok &= art::SavePng(art::DrawStrip(art::Look::Normal, scale), folder + "btnnormal" + suffix);
        ok &= art::SavePng(art::DrawStrip(art::Look::Hover, scale), folder + "btnover" + suffix);
        ok &= art::SavePng(art::DrawStrip(art::Look::Pressed, scale), folder + "btnclick" + suffix);
        ok &= art::SavePng(art::DrawPlayGlyph(scale), folder + "play" + suffix);
        ok &= art::SavePng(art::DrawPanel(scale), folder + "display" + suffix);
    }
    return ok;
}

// The faces are drawn at one scale only, so there are no @2x twins here.
bool WriteFaces(const QString& folder) {
    bool ok = true;
    ok &= art::SavePng(art::DrawFolderOpen(false), folder + "FolderOpen.png");
    ok &= art::SavePng(art::DrawFolderOpen(true), folder + "FolderOpenH.png");
    ok &= art::SavePng(art::DrawGear(false), folder + "Gear.png");
    ok &= art::SavePng(art::DrawGear(true), folder + "GearH.png");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Fonts (for the digits on the jump buttons) need the GUI application object.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Three arguments, because the program's own name counts as the first.
    if (args.size() != 3 || (args[1] != "strip" && args[1] != "faces")) {
        QTextStream(stderr) << "usage: tessarline-artgen strip|faces <folder>\n";
        // Exit code 2 means wrong usage, 1 a folder or image that could not be written.
        return 2;
    }
    // Also succeeds when the folder already exists, so repeated runs overwrite the earlier images.
    if (!QDir().mkpath(args[2])) {
        QTextStream(stderr) << "artgen: cannot create " << args[2] << '\n';
        return 1;
    }
    // File names are simply appended to this string, so it needs the closing slash.
    const QString folder = QDir(args[2]).absolutePath() + '/';
    const bool ok = args[1] == "strip" ? WriteStrip(folder) : WriteFaces(folder);
    return ok ? 0 : 1;
}
