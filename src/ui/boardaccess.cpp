#include "boardaccess.h"

#include "board.h"
#include "cellpanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>

namespace {

using namespace zelvano;

// A cell: its name and description are the panel's own ("answer 2", "Row 3, column 5"), kept
// current by the window.
class CellAccessible : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    explicit CellAccessible(CellPanel* cell) : QAccessibleWidget(cell, QAccessible::Cell) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The same release as the mouse's, through the same handler: the cells take no keyboard
    // focus and have no keys of their own.
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (name == pressAction())
            cell()->actAsReleased(Qt::LeftButton);
        else if (name == showMenuAction())
            cell()->actAsReleased(Qt::RightButton);
    }

    int rowIndex() const override { return rowOf(index()); }
    int columnIndex() const override { return columnOf(index()); }
    int rowExtent() const override { return 1; }
    int columnExtent() const override { return 1; }
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    CellPanel* cell() const { return static_cast<CellPanel*>(widget()); }
    int index() const { return tagToIndex(cell()->tag()); }
};

// The board: a table that nobody selects in, whose rows and columns a screen reader can name.
class BoardAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(BoardPanel* board) : QAccessibleWidget(board, QAccessible::Table) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int rowCount() const override { return GridSide; }
    int columnCount() const override { return GridSide; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= GridSide || column < 0 || column >= GridSide)
            return nullptr;
        return QAccessible::queryAccessibleInterface(board()->cell(indexAt(row, column)));
    }
    QString rowDescription(int row) const override { return QStringLiteral("Row %1").arg(row + 1); }
    QString columnDescription(int column) const override {
        return QStringLiteral("Column %1").arg(column + 1);
    }
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }

    int selectedCellCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int selectedColumnCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    QList<int> selectedColumns() const override { return {}; }
    bool isRowSelected(int) const override { return false; }
    bool isColumnSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    BoardPanel* board() const { return static_cast<BoardPanel*>(widget()); }
};

QAccessibleInterface* boardInterface(const QString&, QObject* object) {
    if (auto* cell = qobject_cast<CellPanel*>(object))
        return new CellAccessible(cell);
    if (auto* board = qobject_cast<BoardPanel*>(object))
        return new BoardAccessible(board);
    if (auto* announcer = qobject_cast<Announcer*>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    return nullptr;
}

} // namespace

QString spokenCell(const ShownCell& cell) {
    QStringList parts;
    const QString notes = cell.notes.simplified();
    if (!cell.digit.isEmpty())
        parts << (cell.answer ? QStringLiteral("answer ") : QString()) + cell.digit;
    if (!notes.isEmpty())
        parts << QStringLiteral("notes ") + notes;
    if (parts.isEmpty())
        parts << QStringLiteral("empty");
    if (cell.repeated)
        parts << QStringLiteral("repeated");
    return parts.join(QStringLiteral(", "));
}

QString cellPlace(int row, int column) {
    return QStringLiteral("Row %1, column %2").arg(row + 1).arg(column + 1);
}

Announcer::Announcer(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("announcer"));
    hide();
}

void Announcer::announce(const QString& text, const QString& detail) {
    QMetaObject::invokeMethod(
        this,
        [this, text, detail] {
            setAccessibleName(text);
            setAccessibleDescription(detail);
            QAccessibleEvent shown(this, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&shown);
            emit announced(text, detail);
        },
        Qt::QueuedConnection);
}

void installBoardAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(boardInterface);
        return true;
    }();
    (void)installed;
}
