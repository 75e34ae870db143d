#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace kestrin {

class MessageStore;

// The waiting messages as rows of From, Number, Received and Length, following the store row
// by row. Qt::UserRole gives each column's sort key (text, milliseconds since the epoch,
// milliseconds), each read once per file and kept by the store, and, under
// PathRole, the message's file, which is also what a dragged row carries.
class MessageListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { From, Number, Received, Length, ColumnCount };
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int PathRole = Qt::UserRole + 1;

    // What the Length column shows for a file that is not a WAV file.
    static QString notAWaveText();

    explicit MessageListModel(MessageStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

  private:
    // The store may go first when the main window ends; the rows are gone with it.
    QPointer<MessageStore> store_;
};

// "m:ss" (minutes go past 59 rather than to hours), to the nearest second.
QString lengthText(qint64 ms);

}  // namespace kestrin
