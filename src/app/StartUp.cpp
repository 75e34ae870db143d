/*
 * Checks at start-up whether the display and the program's folder can be used, and helps the
 * machine run without a user at the screen. For the display, displayEnvironment collects the
 * settings, displayNeed picks the connection to try, and displayProblem tries it and words the
 * failure. The checks return their text instead of showing it, so the caller decides where it
 * goes.
 */
#include "app/StartUp.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QTemporaryFile>
#include <cstdio>
#include <cstring>

#include "app/frmMain.h"
#include "platform/desktop/Desktop.h"

namespace kestrin {

namespace {

// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(kestrin::StartUp)
};

// The window-system client libraries are loaded only to ask whether their server answers, so
// Kestrin links against neither. Qt's own platform plugin needs the same library: where it is
// missing, Qt could not open the display either.
class Library {
  public:
    explicit Library(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_) dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    // Null when the library or the symbol is missing. The pointer is good only while this Library
    // lives, and F has to match the C signature, as the cast checks nothing.
    template <typename F>
    F* symbol(const char* name) const {
        return handle_ ? reinterpret_cast<F*>(dlsym(handle_, name)) : nullptr;
    }

  private:
    void* handle_;
};

std::optional<bool> x11Answers() {
    const Library xcb("libxcb.so.1");
    auto* connect = xcb.symbol<void*(const char*, int*)>("xcb_connect");
    auto* hasError = xcb.symbol<int(void*)>("xcb_connection_has_error");
    auto* disconnect = xcb.symbol<void(void*)>("xcb_disconnect");
    if (!connect || !hasError || !disconnect) return std::nullopt;
    void* c = connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error is asked for
    // separately and the object is released either way.
    const bool ok = c && hasError(c) == 0;
    if (c) disconnect(c);
    return ok;
}

std::optional<bool> waylandAnswers() {
    const Library wayland("libwayland-client.so.0");
    auto* connect = wayland.symbol<void*(const char*)>("wl_display_connect");
    auto* disconnect = wayland.symbol<void(void*)>("wl_display_disconnect");
    if (!connect || !disconnect) return std::nullopt;
    // A null name makes the library use WAYLAND_DISPLAY, or wayland-0 when that is unset. A failed
    // connect returns null, which leaves nothing to release.
    void* d = connect(nullptr);
    if (d) disconnect(d);
    return d != nullptr;
}

QString headlessHint() {
    return Text::tr(
        "To serve calls without a desktop, start it as: QT_QPA_PLATFORM=offscreen kestrin "
        "--switch-on");
}

// The display problem as one message: the program's name, what is wrong, and the way out.
QString displayMessage(const QString& what) {
    return QStringLiteral("kestrin: ") + what + QLatin1Char('\n') + headlessHint();
}

}  // namespace

DisplayEnvironment displayEnvironment(int argc, const char* const* argv) {
    DisplayEnvironment env{qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                           qEnvironmentVariable("WAYLAND_DISPLAY")};
    // Stops one short of the end, so a trailing -platform without a value is ignored. For "kestrin
    // -platform offscreen", argc is 3 and i = 1 takes argv[2] over QT_QPA_PLATFORM; the last of
    // several wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0)
            env.platform = QString::fromLocal8Bit(argv[i + 1]);
    return env;
}

// A named platform outweighs the display variables: "xcb" gives X11 even with DISPLAY unset,
// "wayland-egl" gives Wayland, "offscreen" gives None. With no platform named and both displays
// set, the choice is left to Qt.
DisplayNeed displayNeed(const DisplayEnvironment& env) {
    if (!env.platform.isEmpty()) {
        // A list such as "wayland;xcb" falls back from one to the next: Qt decides.
        const QString first = env.platform.section(QLatin1Char(':'), 0, 0);
        if (first.contains(QLatin1Char(';'))) return DisplayNeed::None;
        if (first == QLatin1String("xcb")) return DisplayNeed::X11;
        if (first.startsWith(QLatin1String("wayland"))) return DisplayNeed::Wayland;
        return DisplayNeed::None;
    }
    const bool x11 = !env.x11Display.isEmpty();
    const bool wayland = !env.waylandDisplay.isEmpty();
    if (x11 && wayland) return DisplayNeed::None;
    if (x11) return DisplayNeed::X11;
    if (wayland) return DisplayNeed::Wayland;
    return DisplayNeed::Missing;
}

std::optional<QString> displayProblem(const DisplayEnvironment& env) {
    switch (displayNeed(env)) {
        case DisplayNeed::None:
            return std::nullopt;
        case DisplayNeed::Missing:
            return displayMessage(
                Text::tr("cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set."));
        case DisplayNeed::X11:
            // A client library that cannot be loaded counts as no answer.
            if (x11Answers().value_or(false)) return std::nullopt;
            return displayMessage(
                Text::tr("cannot open the X display \"%1\".").arg(env.x11Display));
        case DisplayNeed::Wayland:
            if (waylandAnswers().value_or(false)) return std::nullopt;
            return displayMessage(Text::tr("cannot open the Wayland display \"%1\".")
                                      .arg(env.waylandDisplay.isEmpty()
                                               ? QStringLiteral("wayland-0")
                                               : env.waylandDisplay));
    }
    return std::nullopt;
}

std::optional<QString> programFolderProblem(const QString& folder) {
    const QDir home(folder);
    for (const QString& dir : {home.path(), home.filePath(QStringLiteral("Messages"))}) {
        QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".write-test-XXXXXX")));
        // mkpath has to run first: it makes a missing folder and succeeds on an existing one, then
        // opening the probe proves that a file can be created there. The probe is deleted when its
        // round ends.
        if (QDir().mkpath(dir) && probe.open()) continue;
        return Text::tr(
                   "Kestrin cannot write to its folder\n%1\n\nIt keeps the greeting and the "
                   "messages there. Make the folder writable, or start Kestrin with --home and "
                   "a folder it can write to.")
            .arg(QDir::toNativeSeparators(dir));
    }
    return std::nullopt;
}

bool isHeadlessPlatform() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

void reportMessagesOnStandardError() {
    platform::desktop::setMsgBoxHook([](const QString& text) {
        QString line = text;
        // On a terminal, a bare carriage return would let the next part overwrite the line just
        // printed.
        line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::fprintf(stderr, "kestrin: %s\n", qPrintable(line));
    });
}

void switchOnWhenLoaded(frmMain& window, std::function<void(bool on)> done) {
    // The window is the call's context object, so if it is destroyed before the event loop gets
    // here, the call is dropped and `done` never runs. A machine that is already on is not
    // clicked, but `done` is still told.
    QMetaObject::invokeMethod(
        &window,
        [&window, done = std::move(done)] {
            if (!window.isOn()) window.cmdOn->click();
            if (done) done(window.isOn());
        },
        Qt::QueuedConnection);
}

}  // namespace kestrin
