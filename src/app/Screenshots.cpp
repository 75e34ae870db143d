#include "app/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/CallsView.h"
#include "app/LinesEntry.h"
#include "app/MessagesWindow.h"
#include "app/frmMain.h"

namespace kestrin {

namespace {

// Time for a window to be laid out and painted once before it is pictured.
constexpr int settleMs = 400;

struct Session {
    frmMain& window;
    QDir folder;
    bool failed = false;

    void save(QWidget& w, const QString& name) {
        const QString file = folder.filePath(name);
        if (!w.grab().save(file)) {
            std::fprintf(stderr, "kestrin: cannot save %s\n", qPrintable(file));
            failed = true;
        }
    }

    // Opens the Messages window as the tray's "Messages…" does, pictures it with its first
    // message chosen, then its Calls view where the program keeps a history, then the Lines
    // window, and ends the program.
    void messages(const std::shared_ptr<Session>& self) {
        emit window.messagesWindowRequested();
        QTimer::singleShot(settleMs, &window, [this, self] {
            auto* w = window.findChild<MessagesWindow*>();
            if (!w) {
                std::fprintf(stderr, "kestrin: no Messages window\n");
                failed = true;
                end();
                return;
            }
            w->lstMessages->setFocus();
            save(*w, QStringLiteral("messages.png"));
            if (!w->calls) {
                w->close();
                lines(self);
                return;
            }
            w->tabViews->setCurrentWidget(w->calls);
            QTimer::singleShot(settleMs, &window, [this, self, w] {
                w->calls->lstCalls->setFocus();
                save(*w, QStringLiteral("calls.png"));
                w->close();
                lines(self);
            });
        });
    }

    // Opens the Lines window as the tray's "Lines…" does, pictures it, and ends the program.
    void lines(const std::shared_ptr<Session>& self) {
        LinesEntry::request();
        QTimer::singleShot(settleMs, &window, [this, self] {
            if (auto* w = window.findChild<QWidget*>(QStringLiteral("LinesWindow"))) {
                save(*w, QStringLiteral("lines.png"));
                w->close();
            } else {
                std::fprintf(stderr, "kestrin: no Lines window\n");
                failed = true;
            }
            end();
        });
    }

    void end() {
        const bool fail = failed;
        window.close();
        if (fail) QCoreApplication::exit(1);
    }

    // Clicks `opener`, pictures the modal dialog it opens (which must be of class `expected`),
    // closes it, and then runs `next`.
    void dialog(QPushButton* opener, const char* expected, const QString& name,
                std::function<void()> next, const std::shared_ptr<Session>& self) {
        auto* poll = new QTimer(&window);
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, expected, name] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d) return;
            poll->stop();
            QTimer::singleShot(settleMs, d, [this, d, expected, name] {
                if (!QByteArray(d->metaObject()->className()).contains(expected)) {
                    std::fprintf(stderr, "kestrin: expected %s, found %s\n", expected,
                                 d->metaObject()->className());
                    failed = true;
                }
                save(*d, name);
                d->close();
            });
        });
        poll->start();
        QTimer::singleShot(0, &window, [opener, poll, next = std::move(next), self] {
            opener->click();  // returns when the dialog has closed
            poll->deleteLater();
            next();
        });
    }
};

}  // namespace

void takeScreenshots(frmMain& window, const QString& folder) {
    auto s = std::make_shared<Session>(Session{window, QDir(folder)});
    QDir().mkpath(folder);
    QTimer::singleShot(settleMs, &window, [s] {
        s->save(s->window, QStringLiteral("main.png"));
        s->dialog(
            s->window.cmdSetup, "dlgSetup", QStringLiteral("setup.png"),
            [s] {
                s->dialog(
                    s->window.cmdGreeting, "dlgGreet", QStringLiteral("greeting.png"),
                    [s] { s->messages(s); }, s);
            },
            s);
    });
}

}  // namespace kestrin
