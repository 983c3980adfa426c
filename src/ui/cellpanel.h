// The two widgets that show one cell: the panel with its large digit, and the small label of
// pencil notes in the panel's top-left corner.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class NoteLabel : public QWidget {
    Q_OBJECT
public:
    NoteLabel(int tag, QWidget* panel);

    int tag() const { return tag_; }
    QString text() const { return text_; }
    // The label sizes itself to its text.
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tag_;
    QString text_;
};

class CellPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int Side = 60;

    CellPanel(int tag, QWidget* parent);

    int tag() const { return tag_; }
    NoteLabel* noteLabel() const { return notes_; }

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor digitColor() const { return digitColor_; }
    void setDigitColor(const QColor& color);

signals:
    void released(CellPanel* panel, Qt::MouseButton button, QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int tag_;
    QString text_;
    QColor digitColor_;
    NoteLabel* notes_;
};
