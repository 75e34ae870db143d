// The installed tree holds what a desktop expects of a program: the binary, its menu entry,
// the icon in the hicolor theme (32 pixels and scalable) and a manual page.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "app/Icon.h"

namespace kestrin::test {
namespace {

class InstallTree : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix_ = new QTemporaryDir;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(KESTRIN_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(KESTRIN_BUILD_DIR),
                 QStringLiteral("--prefix"), prefix_->path()});
        ASSERT_TRUE(p.waitForFinished(120000));
        output_ = new QString(QString::fromLocal8Bit(p.readAll()));
        status_ = p.exitCode();
    }
    static void TearDownTestSuite() {
        delete prefix_;
        delete output_;
    }
    void SetUp() override { ASSERT_EQ(status_, 0) << output_->toStdString(); }

    static QString path(const char* relative) {
        return prefix_->path() + QLatin1Char('/') + QLatin1String(relative);
    }
    static QByteArray read(const char* relative) {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static inline QTemporaryDir* prefix_ = nullptr;
    static inline QString* output_ = nullptr;
    static inline int status_ = -1;
};

TEST_F(InstallTree, HoldsTheProgramItsMenuEntryIconsAndManualPage) {
    const QFileInfo binary(path("bin/kestrin"));
    EXPECT_TRUE(binary.isFile() && binary.isExecutable());
    for (const char* f :
         {"share/applications/kestrin.desktop", "share/icons/hicolor/32x32/apps/kestrin.png",
          "share/icons/hicolor/scalable/apps/kestrin.svg", "share/man/man1/kestrin.1"})
        EXPECT_TRUE(QFileInfo(path(f)).isFile()) << f;
}

// The keys of the [Desktop Entry] group (desktop files are not QSettings' kind of INI: a ";"
// separates list items there instead of starting a comment).
QMap<QString, QString> desktopEntry(const QByteArray& text) {
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.section(QLatin1Char('='), 0, 0).trimmed(),
                        line.section(QLatin1Char('='), 1).trimmed());
    }
    return keys;
}

TEST_F(InstallTree, MenuEntryStartsTheInstalledProgramWithItsIcon) {
    const auto entry = desktopEntry(read("share/applications/kestrin.desktop"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Kestrin"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0),
              QStringLiteral("kestrin"))
        << "the name of the installed binary";
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), QStringLiteral("kestrin"))
        << "the name of the installed icons";
    EXPECT_EQ(entry.value(QStringLiteral("Terminal")), QStringLiteral("false"));
    const QStringList categories =
        entry.value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    EXPECT_TRUE(categories.contains(QStringLiteral("Telephony")))
        << entry.value(QStringLiteral("Categories")).toStdString();
}

TEST_F(InstallTree, IconsAreTheWindowsPictureAt32PixelsAndInScalableForm) {
    const QImage png(path("share/icons/hicolor/32x32/apps/kestrin.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(32, 32));
    EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32),
              deskTelephone(32).toImage().convertToFormat(QImage::Format_ARGB32));

    QXmlStreamReader svg(read("share/icons/hicolor/scalable/apps/kestrin.svg"));
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    EXPECT_EQ(svg.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 32 32"));
    int shapes = 0;
    while (!svg.atEnd())
        if (svg.readNext() == QXmlStreamReader::StartElement) ++shapes;
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    EXPECT_GE(shapes, 4);
}

TEST_F(InstallTree, ManualPageDescribesTheOptions) {
    const QByteArray page = read("share/man/man1/kestrin.1");
    EXPECT_TRUE(page.startsWith(".TH KESTRIN 1 "));
    for (const char* option : {"\\-\\-home", "\\-\\-switch\\-on", "\\-\\-help", "\\-\\-version",
                               "QT_QPA_PLATFORM=offscreen", "lines.ini", "Kestrin.ini"})
        EXPECT_TRUE(page.contains(option)) << option;
}

}  // namespace
}  // namespace kestrin::test
