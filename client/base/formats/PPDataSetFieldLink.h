#pragma once
// The link of a panel editor to its field: it follows the record of the format's data set (the
// panel tells it of every change of the record or of a field), writes what the editor hands it
// into the field, and passes the keys, clicks and focus changes of the editor's widgets to the
// column's handlers. A key that a handler sets to 0 goes no further than the handler.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class PCVariant;
class QColor;
class PPDataSetColumn;
class PPDataSetCFormat;
class QVField;
class QWidget;

class PPDataSetFieldLink : public QObject {
    Q_OBJECT

public:
    explicit PPDataSetFieldLink(PPDataSetColumn* column);

    // The field the link follows: the empty name follows none.
    void SetFieldName(const QString& name);
    const QString& GetFieldName() const { return fieldName_; }
    // The field of the name in the format's data set; none without one or without a record.
    QVField* GetField() const;
    // The editor shows the record again (OnDataChange), marked as being filled meanwhile.
    void Refresh();
    bool Filling() const { return filling_; }
    // The editor writes its pending text (OnUpdateData).
    void UpdateData();

    // Into the field of the current record, through its text handlers, when it differs from
    // what the field holds; nothing without the field. An edit the write opened is cancelled
    // when the write is refused; the error goes on.
    void WriteText(const QString& text);
    void WriteValue(const PCVariant& value);
    void WriteBytes(const QByteArray& bytes);
    // Runs a write from a user action: a refused value is shown to the user and the editor
    // shows the field's value again.
    void Commit(const std::function<void()>& write);

    // Keys, clicks and focus changes of the widget reach the column.
    void Watch(QWidget* widget, bool clicks = false);

    std::function<void()> OnDataChange;
    std::function<void()> OnUpdateData;

    // The widget's colour of the role (the editors' background and text colours).
    static void paint(QWidget* widget, int role, const QColor& color);
    // The widget's font in points; 0 or less leaves it.
    static void setFontSize(QWidget* widget, int size);
    // The editor's background and text in the shared style: normal when editable, else read-only.
    static void paintStart(QWidget* widget, bool editable);

    // The Windows key code of a Qt key (Enter for both Enter keys, Tab for Shift+Tab).
    static unsigned short keyCodeOf(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write(const std::function<void(QVField&)>& put);

    PPDataSetColumn* column_; // not owned; owns the link
    QString fieldName_;
    bool filling_ = false;
};
