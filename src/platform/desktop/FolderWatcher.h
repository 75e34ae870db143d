#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace platform::desktop {

// Reports which names in one folder appeared, changed or went, one name at a time, through the
// kernel's file notifications (inotify). A folder listing tells only that something changed;
// this tells what, so a folder of thousands of files costs nothing per change.
//
// A file written in place reports `changed` when it is closed; one renamed into the folder
// reports it once, on arrival. When the kernel's queue overflowed, or the folder itself was
// moved or removed, `lost` says that the names must be read again.
//
// GUI thread only (a Watch aside). The notifications arrive through the event loop; sync() takes
// the pending ones at once, so a caller that has just removed a file can see the result before
// returning.
class FolderWatcher : public QObject {
    Q_OBJECT
  public:
    // The kernel's watch of a folder, on its own: made on any thread (for a folder of thousands
    // of files this costs the kernel a walk over their names), then handed to a FolderWatcher.
    // The notifications of changes after it was made wait in it until then.
    class Watch {
      public:
        explicit Watch(const QString& folder);
        ~Watch();
        Watch(Watch&& other) noexcept;
        Watch& operator=(Watch&& other) noexcept;
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

      private:
        friend class FolderWatcher;
        int fd_ = -1;
        int wd_ = -1;
    };

    explicit FolderWatcher(const QString& folder, QObject* parent = nullptr);
    explicit FolderWatcher(Watch watch, QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Whether the folder is being watched (it existed and the kernel accepted the watch).
    bool watching() const { return wd_ >= 0; }
    // Delivers every notification the kernel holds now.
    void sync();

  signals:
    void changed(const QString& name);
    void removed(const QString& name);
    void lost();

  private:
    void read();

    int fd_ = -1;
    int wd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool reading_ = false;
};

}  // namespace platform::desktop
