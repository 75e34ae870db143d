// The installed tree holds what a desktop expects of a program: the binary, its menu entry and
// AppStream description under one id, the icon in the hicolor theme at every usual size and in
// scalable form, a systemd user service and a manual page; and the README's start-up recipes
// work for an install into the user's own prefix.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace kestrin::test {
namespace {

// Installs the build tree once into the .local folder of a temporary home and checks what arrived
// there. SetUpTestSuite runs the install and keeps its exit status and output in static members,
// which SetUp looks at before each test. The tests then reach the installed files through path and
// read, so both work only after the install has run. Helper functions outside the class take apart
// desktop files and cut shell recipes out of the README, and the recipe test runs its recipe with
// the temporary home as HOME. Some tests also start the installed binary or an outside validator.
class InstallTree : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home_ = new QTemporaryDir;
        prefix_ = new QString(home_->path() + QStringLiteral("/.local"));
        QProcess p;
        // Errors land in the same stream as progress, so output_ holds both for the failure
        // message in SetUp.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(KESTRIN_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(KESTRIN_BUILD_DIR),
                 QStringLiteral("--prefix"), *prefix_});
        // The limit is two minutes, as waitForFinished would otherwise give up after 30 seconds.
        ASSERT_TRUE(p.waitForFinished(120000));
        output_ = new QString(QString::fromLocal8Bit(p.readAll()));
        status_ = p.exitCode();
    }
    static void TearDownTestSuite() {
        delete prefix_;
        // Deleting the QTemporaryDir also removes the folder from disk, with the installed tree in
        // it.
        delete home_;
        delete output_;
    }
    // A failed install is reported with its own output, before a test goes looking for files.
    void SetUp() override { ASSERT_EQ(status_, 0) << output_->toStdString(); }

    static QString path(const char* relative) {
        return *prefix_ + QLatin1Char('/') + QLatin1String(relative);
    }
    static QByteArray read(const char* relative) {
        // A file that cannot be opened reads as empty, so a search for expected text in it fails.
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The prefix is the .local folder of a home of its own, as `--prefix ~/.local` makes it.
    static inline QTemporaryDir* home_ = nullptr;
    // The members are pointers so that the folder lives from the start of the suite to its end,
    // not from static initialisation to program exit.
    static inline QString* prefix_ = nullptr;
    static inline QString* output_ = nullptr;
    static inline int status_ = -1;
};

TEST_F(InstallTree, HoldsTheProgramItsMenuEntryIconsAndManualPage) {
    const QFileInfo binary(path("bin/kestrin"));
    EXPECT_TRUE(binary.isFile() && binary.isExecutable());
    for (const char* f : {"share/applications/org.kestrin.Kestrin.desktop",
                          "share/metainfo/org.kestrin.Kestrin.metainfo.xml",
                          "share/icons/hicolor/scalable/apps/org.kestrin.Kestrin.svg",
                          "share/systemd/user/kestrin.service", "share/man/man1/kestrin.1"})
        EXPECT_TRUE(QFileInfo(path(f)).isFile()) << f;
}

// The keys of the [Desktop Entry] group (desktop files are not QSettings' kind of INI: a ";"
// separates list items there instead of starting a comment).
QMap<QString, QString> desktopEntry(const QByteArray& text) {
    // A key that occurs twice in the group keeps its last value, as insert replaces the earlier
    // one.
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Each header switches the flag on or off, so an Exec in a later action group cannot
        // replace the main one. Only the first equals sign divides a line: Exec=env A=b kestrin
        // gives the key Exec and the value env A=b kestrin.
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.section(QLatin1Char('='), 0, 0).trimmed(),
                        line.section(QLatin1Char('='), 1).trimmed());
    }
    return keys;
}

TEST_F(InstallTree, MenuEntryStartsTheInstalledProgramWithItsIcon) {
    const auto entry = desktopEntry(read("share/applications/org.kestrin.Kestrin.desktop"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Kestrin"));
    // Only the first word is compared, so arguments or field codes may follow the program's name.
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0),
              QStringLiteral("kestrin"))
        << "the name of the installed binary";
    // This is a theme name without folder or extension. It must equal the base name of the
    // installed PNG and SVG files for the lookup to find them.
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), QStringLiteral("org.kestrin.Kestrin"))
        << "the name of the installed icons";
    EXPECT_EQ(entry.value(QStringLiteral("Terminal")), QStringLiteral("false"));
    // Lists in desktop files usually end in a semicolon, which would otherwise leave an empty last
    // entry.
    const QStringList categories =
        entry.value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    EXPECT_TRUE(categories.contains(QStringLiteral("Telephony")))
        << entry.value(QStringLiteral("Categories")).toStdString();
}

TEST_F(InstallTree, IconIsTheDeskTelephoneAtEveryThemeSizeAndInScalableForm) {
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The single arg call fills both places: size 16 gives hicolor/16x16.
        const QString file =
            QStringLiteral("share/icons/hicolor/%1x%1/apps/org.kestrin.Kestrin.png").arg(size);
        const QImage png =
            QImage(path(file.toUtf8().constData())).convertToFormat(QImage::Format_ARGB32);
        // A missing or unreadable file gives a null image, which has no pixels to sample, so the
        // test stops here.
        ASSERT_FALSE(png.isNull()) << size;
        EXPECT_EQ(png.size(), QSize(size, size));
        // Drawn at its own size: the corners are clear, the body's yellow is there.
        EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0) << size;
        // The point (11, 26) on a 32-unit grid is scaled to the icon with integer division: size
        // 16 samples (5, 13), size 22 samples (7, 17) and size 256 samples (88, 208). If the
        // drawing moves, this point must still fall on the yellow body.
        const QColor body = png.pixelColor(size * 11 / 32, size * 26 / 32);
        // The limits accept a range of yellows instead of one exact colour, so slight differences
        // in rendering between sizes do not matter.
        EXPECT_TRUE(body.red() > 200 && body.green() > 200 && body.blue() < 80)
            << size << ": " << body.name().toStdString();
    }

    QXmlStreamReader svg(read("share/icons/hicolor/scalable/apps/org.kestrin.Kestrin.svg"));
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    EXPECT_EQ(svg.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 32 32"));
    // The root element has already been read, so only elements below it are counted, at whatever
    // depth, groups included.
    int shapes = 0;
    while (!svg.atEnd())
        if (svg.readNext() == QXmlStreamReader::StartElement) ++shapes;
    // The reader also reports its end after a parse error, so the loop stops on a broken file and
    // only this check tells the two apart.
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    EXPECT_GE(shapes, 4);
}

// Software centres read the AppStream file by the id the menu entry carries.
TEST_F(InstallTree, AppStreamDescriptionIsValidAndNamesTheMenuEntry) {
    const QByteArray metainfo = read("share/metainfo/org.kestrin.Kestrin.metainfo.xml");
    EXPECT_TRUE(metainfo.contains("<id>org.kestrin.Kestrin</id>"));
    EXPECT_TRUE(metainfo.contains(
        "<launchable type=\"desktop-id\">org.kestrin.Kestrin.desktop</launchable>"));
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    // The validator must be installed on the machine that runs the tests: if it cannot be started,
    // the wait below returns false and the test fails. With --no-net it does not try to reach the
    // addresses in the file.
    validate.start(QStringLiteral("appstreamcli"),
                   {QStringLiteral("validate"), QStringLiteral("--no-net"),
                    path("share/metainfo/org.kestrin.Kestrin.metainfo.xml")});
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
}

TEST_F(InstallTree, ServiceRunsTheProgramOfItsOwnPrefixWithoutADisplay) {
    const QString service = QString::fromUtf8(read("share/systemd/user/kestrin.service"));
    EXPECT_TRUE(service.contains(QStringLiteral("Environment=QT_QPA_PLATFORM=offscreen")));
    // The path must carry the prefix given at install time. The line end in the match means that
    // nothing may follow --switch-on.
    EXPECT_TRUE(service.contains(QStringLiteral("ExecStart=") + path("bin/kestrin") +
                                 QStringLiteral(" --switch-on\n")))
        << service.toStdString();
}

// The shell block that follows `<!-- recipe: NAME -->` in the README.
QString readmeRecipe(const char* name) {
    QFile readme(QStringLiteral(KESTRIN_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    // The marker is an HTML comment, so it does not show in the rendered README. Renaming or
    // removing it makes the recipe come back empty, which the caller asserts against.
    const qsizetype marker =
        text.indexOf(QStringLiteral("<!-- recipe: %1 -->").arg(QLatin1String(name)));
    if (marker < 0) return {};
    // The first sh block after the marker is taken. Its opening fence is 6 characters long with
    // the line end, hence the 6 below: with start 100 and end 150 the result is the 44 characters
    // from 106 to 149, without the last line end.
    const qsizetype start = text.indexOf(QStringLiteral("```sh\n"), marker);
    const qsizetype end = text.indexOf(QStringLiteral("\n```"), start);
    return start < 0 || end < 0 ? QString() : text.mid(start + 6, end - start - 6);
}

TEST_F(InstallTree, ReadmeAutostartRecipeStartsTheProgramFromTheUsersOwnPrefix) {
    const QString recipe = readmeRecipe("autostart");
    ASSERT_FALSE(recipe.isEmpty());
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The recipe writes below HOME, so this keeps it away from the real user's autostart folder.
    // It also makes ~/.local the prefix of the tested install, which the Exec check below relies
    // on.
    env.insert(QStringLiteral("HOME"), home_->path());
    shell.setProcessEnvironment(env);
    // With -e the shell stops at the first command that fails; otherwise the exit status would be
    // that of the last command alone.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-e"), QStringLiteral("-c"), recipe});
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAll().toStdString();

    QFile autostart(home_->path() +
                    QStringLiteral("/.config/autostart/org.kestrin.Kestrin.desktop"));
    ASSERT_TRUE(autostart.open(QIODevice::ReadOnly));
    const auto entry = desktopEntry(autostart.readAll());
    // The full path is expected here, unlike the bare name in the menu entry, so the program
    // starts even where ~/.local/bin is not on the session's search path.
    EXPECT_EQ(entry.value(QStringLiteral("Exec")),
              path("bin/kestrin") + QStringLiteral(" --switch-on"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), QStringLiteral("org.kestrin.Kestrin"));
}

TEST_F(InstallTree, ManualPageDescribesTheOptions) {
    const QByteArray page = read("share/man/man1/kestrin.1");
    EXPECT_TRUE(page.startsWith(".TH KESTRIN 1 "));
    // Manual pages write a literal minus as a backslash and a dash, so --home stands in the source
    // as \-\-home. The doubled backslashes are C++ escapes.
    for (const char* option : {"\\-\\-home", "\\-\\-switch\\-on", "\\-\\-help", "\\-\\-version",
                               "QT_QPA_PLATFORM=offscreen", "lines.ini", "Kestrin.ini"})
        EXPECT_TRUE(page.contains(option)) << option;
}

// Every option `--help` lists is in the manual page: in its synopsis and in its options.
TEST_F(InstallTree, ManualPageHasEveryOptionThatHelpLists) {
    QProcess p;
    // The installed binary is asked, so its help and the installed page come from the same tree.
    p.start(path("bin/kestrin"), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
    QStringList options;
    // Only long options match: a line with -h, --help yields --help, and --home <DIR> yields
    // --home. Lines that do not begin with a dash are skipped below, so an option mentioned in
    // running text there is not collected.
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
    for (const QString& line : help.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QLatin1Char('-')))
            for (const auto& m : option.globalMatch(line)) options << m.captured();
    // With an empty list the loop below would check nothing and pass, for example after a change
    // in the layout of the help text.
    ASSERT_GE(options.size(), 4) << help.toStdString();

    const QString page = QString::fromUtf8(read("share/man/man1/kestrin.1"));
    auto section = [&](const char* name, const char* next) {
        // The search for the next heading starts one character further on. For the options section
        // that heading is given as any .SH, which would otherwise match the section's own first
        // line and leave the text empty.
        const qsizetype from = page.indexOf(QLatin1String(name));
        return page.mid(from, page.indexOf(QLatin1String(next), from + 1) - from);
    };
    const QString synopsis = section(".SH SYNOPSIS", ".SH DESCRIPTION");
    const QString described = section(".SH OPTIONS", ".SH ");
    for (const QString& o : options) {
        SCOPED_TRACE(o.toStdString());
        // The copy is needed because replace changes the string in place. --switch-on becomes
        // \-\-switch\-on, the form it has in the page source.
        const QString roff = QString(o).replace(QLatin1Char('-'), QLatin1String("\\-"));
        EXPECT_TRUE(synopsis.contains(roff)) << synopsis.toStdString();
        EXPECT_TRUE(described.contains(roff));
    }
}

// The quick start's softphone and the example lines each listen on a port of their own: a second
// program on a port gets "Address already in use".
TEST_F(InstallTree, ReadmeGivesTheSoftphoneAndEachExampleLineDistinctPorts) {
    QFile readme(QStringLiteral(KESTRIN_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    static const QRegularExpression softphone(
        QStringLiteral("sip_listen\\S*127\\.0\\.0\\.1:(\\d+)"));
    static const QRegularExpression line(QStringLiteral("^listen=\\S*:(\\d+)$"),
                                         QRegularExpression::MultilineOption);
    const QString phone = softphone.match(text).captured(1);
    // Without a match the captured text is empty, and the comparison with the line ports would
    // then pass without having tested anything.
    ASSERT_FALSE(phone.isEmpty());
    QStringList ports;
    for (const auto& m : line.globalMatch(text)) ports << m.captured(1);
    ASSERT_GE(ports.size(), 2);
    EXPECT_FALSE(ports.contains(phone)) << phone.toStdString();
    // removeDuplicates returns how many entries it took out: 5070, 5071, 5070 would give 1. It
    // also shortens the list itself, so code added after this would no longer see the repeats.
    EXPECT_EQ(ports.removeDuplicates(), 0) << ports.join(',').toStdString();
}

}  // namespace
}  // namespace kestrin::test
