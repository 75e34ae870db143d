#pragma once

#include <QObject>
#include <QString>

namespace kestrin {

class frmMain;

// The caller a message file is named after ("<time>,<name>,<number>.wav"), as plain text: the
// parts the main window shows when the message plays, without blanks around them.
struct Caller {
    QString name;
    QString number;
};
Caller callerFromFileName(const QString& fileName);

// The words of the desktop notification for a new message, plain text (never markup).
struct Notification {
    QString summary;
    QString body;
};
Notification messageNotification(const QString& fileName);

// What the tray shows: the number of stored messages, which follows the main window's count
// display through recordings and playback, and the notification for each new message.
class MessageWaiting : public QObject {
    Q_OBJECT
  public:
    // Starts at the number of messages in the folder and follows `window` from then on.
    explicit MessageWaiting(frmMain& window);

    int count() const { return count_; }
    QString toolTip() const;

  signals:
    void countChanged(int count);
    void messageArrived(const QString& summary, const QString& body);

  private:
    void setCount(int count);

    int count_ = 0;
};

}  // namespace kestrin
