#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <deque>
#include <functional>
#include <vector>

namespace kestrin {

class MessageStore;
struct MessageEntry;

// The waiting messages as rows of From, Number, Received and Length, in the order the list
// is sorted by, following the store change by change. Qt::UserRole gives each column's sort key
// (text, milliseconds since the epoch, milliseconds), each read once per file and kept by the
// store, and, under PathRole, the message's file, which is also what a dragged row carries.
//
// The model keeps its own order, so that no sorting proxy stands between it and the view: each
// row's key of the column sorted by is read once, by the store's entry, and kept there; a
// message that comes or goes finds its row by a binary search and is announced as that one row.
// Sorting by another column reads every key once and sorts once. Rows whose keys are equal stay
// in the order the store learnt of their files.
class MessageListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { From, Number, Received, Length, ColumnCount };
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int PathRole = Qt::UserRole + 1;
    static constexpr int FileNameRole = Qt::UserRole + 2;  // the bare name

    // What the Length column shows for a file that is not a WAV file.
    static QString notAWaveText();

    explicit MessageListModel(MessageStore& store, QObject* parent = nullptr);
    ~MessageListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    // Until first sorted, rows are in the store's order. Chosen rows stay chosen.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Which messages are rows: those `accepts` takes (every one without it). After its answers
    // change, refilter() takes them in; chosen rows that stay stay chosen.
    void setFilter(std::function<bool(const MessageEntry&)> accepts);
    void refilter();

    // The row of a bare file name, -1 where it is none.
    int rowOf(const QString& fileName) const;

  private:
    // A row is the store's entry itself, which keeps every key once read: a pointer, so that a
    // change that moves many rows moves little, and fifty thousand rows cost what their
    // pointers do. The store keeps an entry in its place while its file stays, and tells of its
    // going before it goes.
    using Row = const MessageEntry*;
    bool before(Row a, Row b) const;
    QVariant value(const MessageEntry& e, int column, int role) const;
    bool accepts(const MessageEntry& e) const { return !accepts_ || accepts_(e); }
    int find(const MessageEntry& e) const;
    void insert(int storeRow);
    void remove(int storeRow);
    void change(int storeRow);
    // Makes every row anew from the store, in order.
    void build();
    // Builds the rows again with the view told of a new layout; chosen rows are kept by file.
    void rebuildKeepingChoice();
    const QString& shownReceived(const MessageEntry& e) const;

    // The store may go first when the main window ends; the rows are gone with it.
    QPointer<MessageStore> store_;
    // A deque, as most changes are at either end (the newest message comes, the oldest goes):
    // there a row comes or goes without the others moving, and in the middle the shorter side
    // moves.
    std::deque<Row> rows_;
    int column_ = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
    std::function<bool(const MessageEntry&)> accepts_;
    // The Received column as shown, by serial, made when a row is painted, and the locale they
    // were made for. Only for about as many rows as a window shows: beyond that it starts
    // afresh, so scrolling through thousands of rows keeps no text for each.
    static constexpr qsizetype kReceivedTextsKept = 512;
    mutable QHash<quint32, QString> receivedTexts_;
    mutable QLocale receivedLocale_;
};

// "m:ss" (minutes go past 59 rather than to hours), to the nearest second.
QString lengthText(qint64 ms);

}  // namespace kestrin
