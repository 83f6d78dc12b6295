/*
 * Runs one opening of a lookup dialog over a list service owned by the caller. Prompt binds the
 * grid, stores the caller's pointers for the answer and fills the column list and group tree;
 * typing then goes through eventFilter and ssKeyUp to Locate, which narrows the grid. In a
 * multiple choice, rows physically move between the list and a second data set holding the chosen
 * ones. Accepting and rejecting both end in done, where FormClose must run before FormHide,
 * because it still needs the list service to give the chosen rows back. Prompt has to run again
 * before each new showing.
 */
#include "client/base/lookup/TPPAttendeePrompt.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPDeploy.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPFrameSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/lookup/PPDomainAttendeeIReq.h"
#include "core/base/PCStringList.h"
#include "core/base/PCVariantConvert.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVShortCut.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
constexpr int kWidth = 750;
constexpr int kHeight = 500;

// The grid the list shows in; the lookup window always binds a grid host.
PPDataSetFormat* gridOf(PPDomainDataSetSvr* service) {
    // Null means no service, no format or a format that is not a grid, so callers test the result
    // before using it.
    PPDataSetFormat* format = service ? service->GetFormat() : nullptr;
    return format && format->IsGridFormat() ? format : nullptr;
}

// Guards the code that reaches straight into the table: service, data set and table must exist and
// the table must be active.
bool listOpen(PPDomainDataSetSvr* service) {
    return service && service->GetDataSet() && service->GetDataSet()->GetDS() &&
           service->GetDataSet()->GetDS()->active();
}

// The main window's frame service, whose small image list gives the tree its pictures.
PPFrameSvr* frameSvr() {
    return Marketplace && Marketplace->GetPresentationMngr() ? Marketplace->GetPresentationMngr()->MDIFrmSvr : nullptr;
}

// The tree's pictures in the frame's list, looked up once for the whole program; tried again
// while the folder is still missing (before the main window loaded it).
int folderImage = -1;
// Fetched together with folderImage, whose value alone decides whether the lookup is tried again.
int leafImage = -1;
} // namespace

// Wires the widgets once for the life of the window. The listeners start without a data set and
// hear nothing of the list until Prompt gives them one.
TPPAttendeePrompt::TPPAttendeePrompt(QWidget* owner)
    : PPWindow(owner), treeNodes_(new PCSet<PPAttendeeTreeNode>(true)), colLabels_(new PCValueList),
      listListener_(new PPAttendeePromptDataSetEventListener(this)),
      chosenListener_(new PPAttendeePromptSelectedDataSetEventListener(this)) {
    setFont(QFont(QStringLiteral("宋体"), -1));
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    openForm(this);
    // The tree takes its width, the list the rest; the chosen rows keep their height.
    Panel5->resize(201, Panel5->height());
    cxSplitter2->setStretchFactor(1, 1);
    // 201 for the tree and 750 - 201 = 549 for the list.
    cxSplitter2->setSizes({201, kWidth - 201});
    cxSplitter1->setStretchFactor(0, 1);
    // 500 - 57 - 188 = 255 for the list above and 188 for the chosen rows below; Prompt sets the
    // same split when it opens the pane.
    cxSplitter1->setSizes({kHeight - 57 - 188, 188});

    // Lets eventFilter see the key releases of the search box, which drive the narrowing and the
    // Enter key.
    ed_Key->installEventFilter(this);
    onAction(bt_OK, &QPushButton::clicked, [this] { bt_OKClick(); });
    connect(bt_close, &QPushButton::clicked, this, [this] { reject(); });
    onAction(bt_Locate, &QPushButton::clicked, [this] { bt_LocateClick(); });
    onAction(cb_saveas, &QPushButton::clicked, [this] { cb_saveasClick(); });
    onAction(bt_fresh, &QPushButton::clicked, [this] {
        if (listSvr_)
            listSvr_->Retrieve();
    });
    onAction(cb_Down, &QPushButton::clicked, [this] { MoveRowToDown(); });
    onAction(cb_Up, &QPushButton::clicked, [this] { MoveRowToUp(false); });
    onAction(cb_ColList, &QComboBox::currentIndexChanged, [this] { cb_ColListPropertiesChange(); });
    onAction(cxTreeView1, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* item) { cxTreeView1Change(item); });
    resize(kWidth, kHeight);
}

// listSvr_ is still set here only if the window goes away without passing through done; the
// service is not owned, so it must not keep a pointer to a dead grid.
TPPAttendeePrompt::~TPPAttendeePrompt() {
    listListener_->setDataSetSvr(nullptr);
    chosenListener_->setDataSetSvr(nullptr);
    if (listSvr_)
        listSvr_->SetControl(nullptr);
}

// Searches backwards from label to code, since colLabels_ stores the code as name and the label as
// value. The first column wins when labels repeat, and an unknown label gives an empty string.
QString TPPAttendeePrompt::columnCode(const QString& label) const {
    for (int i = 0; i < colLabels_->GetCount(); ++i)
        if (colLabels_->GetValueByIndex(i) == label)
            return colLabels_->GetValueNameByIndex(i);
    return QString();
}

// The list and searchCol must not be null, as both are dereferenced without a test. The pointers
// for answer, search column, mapping and records are kept, not copied, so what they point to must
// live until the window has closed.
void TPPAttendeePrompt::Prompt(PPDomainDataSetSvr* list, const QString& valueColumn, QString* searchCol,
                               QString* answer, bool multiple, QString* mapping, const QString& statusFormula,
                               const QString&, PCSet<PPAttendeeRecord>* records, QWidget* anchor, bool clearSort) {
    // Set before setWinMode, which reads the anchor to take over its text.
    anchor_ = anchor;
    setWinMode(anchor == nullptr);
    Chosen = false;
    multiple_ = multiple;
    records_ = records;
    mapping_ = mapping;
    valueColumn_ = valueColumn;
    answer_ = answer;
    listSvr_ = list;
    listListener_->setDataSetSvr(list);
    searchCol_ = searchCol;
    statusFormula_ = statusFormula;
    if (searchCol_->trimmed().isEmpty())
        *searchCol_ = valueColumn;

    // The guard gives the controls back on every way out, including the exception thrown below for
    // a wrong ERI.
    list->DisableControls();
    struct Enable {
        PPDomainDataSetSvr* s;
        ~Enable() { s->EnableControls(); }
    } enable{list};

    list->SetControl(StringGrid1);
    PPDataSetFormat* grid = gridOf(list);
    // A search column the grid does not have is blanked in the caller's string too; Locate then
    // returns without narrowing anything.
    if (!grid || !grid->GetColumnList() || grid->GetColumnList()->IndexOf(searchCol_->trimmed()) < 0)
        searchCol_->clear();
    // MoveRowToDown lifts this for as long as it deletes rows, then sets it again.
    list->SetReadOnly(true);

    // The column list: the display format's columns by their labels, in format order.
    const QSignalBlocker quiet(cb_ColList);
    cb_ColList->clear();
    colLabels_ = new PCValueList;
    if (grid) {
        for (const XMLNode& child : PPDataSetFormat::ColumnObjects(grid->GetFormatDoc())) {
            const QString label = child.Attributes(QStringLiteral("LABEL"));
            colLabels_->SetValue(child.Attributes(QStringLiteral("CODE")), label);
            cb_ColList->addItem(label);
        }
    }
    if (cb_ColList->count() > 0 && !searchCol_->trimmed().isEmpty()) {
        // The blocker above lasts to the end of Prompt, so this change does not reach the combo
        // box's handler; it is called by hand below unless clearSort is set.
        cb_ColList->setCurrentIndex(cb_ColList->findText(colLabels_->GetPropValue(searchCol_->trimmed())));
        if (!clearSort)
            cb_ColListPropertiesChange();
    }
    if (grid)
        grid->setRowSelection(true);

    setSelectedGridVisible(multiple);
    if (multiple) {
        // The chosen rows: a data set of the same definition, alias and format, holding the
        // list's columns and none of its rows.
        std::unique_ptr<PPAttribute> made(
            list->GetEntity() ? list->GetEntity()->CreateAtt(PCTools::ERIAttCode(list->GetERI()), nullptr) : nullptr);
        // The cast gives null both when nothing was created and when the attribute is of another
        // class, so one test covers the two. The unique_ptr still owns the object and frees it on
        // the throw.
        if (!qobject_cast<PPDomainDataSetSvr*>(made.get()))
            throw PPException(QStringLiteral("错误ERI") + list->GetERI(), nullptr);
        chosenSvr_.reset(static_cast<PPDomainDataSetSvr*>(made.release()));
        if (!list->GetCurAlias().trimmed().isEmpty())
            chosenSvr_->SetCurAlias(list->GetCurAlias());
        if (!list->GetCurFormatCode().trimmed().isEmpty())
            chosenSvr_->SetCurFormatCode(list->GetCurFormatCode());
        // Loads the list's rows along with its structure, which is why the table is emptied right
        // after.
        chosenSvr_->SetXMLData(list->GetXMLData());
        if (chosenSvr_->GetHasData())
            chosenSvr_->GetDataSet()->GetDS()->emptyTable();
        chosenSvr_->SetControl(SelectedGrid);
        chosenListener_->setDataSetSvr(chosenSvr_.get());
        chosenSvr_->SetReadOnly(true);
        if (PPDataSetFormat* chosenGrid = chosenSvr_->GetFormat())
            chosenGrid->setRowSelection(true);
        // FormClose stored whether the pane was open at the last closing. Only FALSE collapses it,
        // so a missing setting opens it; a collapsed pane makes paneOpen false and bt_OKClick then
        // reads the list's own selection.
        if (Marketplace &&
            qv::upTrim(Marketplace->GetLocalParam(QStringLiteral("ATTENDEE"), QStringLiteral("MUTISELECTWINDOW"))) ==
                QLatin1String("FALSE"))
            cxSplitter1->setSizes({kHeight, 0});
        else
            cxSplitter1->setSizes({kHeight - 57 - 188, 188});
    }

    // The old filter goes first so that the search for the current value sees all rows. The answer
    // string still holds the caller's incoming value here; it is overwritten or cleared only on
    // closing.
    if (listOpen(list)) {
        list->GetDataSet()->SetFilter(QString());
        LocateFirstRecord(answer ? *answer : QString(), QString());
        Locate(QString());
    }
    updateTree();
}

// Free mode centres the window and restores the kept search text; anchored mode takes the text
// from the editor and leaves the placing to PosWin, which showEvent calls.
void TPPAttendeePrompt::setWinMode(bool free) {
    freeMode_ = free;
    if (free) {
        resize(kWidth, kHeight);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // On an area of 1920 x 1040 starting at 0, 0 this gives x = (1920 - 750) / 2 = 585 and
            // y = (1040 - 500) / 2 = 270.
            move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
        }
        cb_saveValue->setVisible(true);
        const bool keep = Requirement && Requirement->KeepSearchText;
        cb_saveValue->setChecked(keep);
        ed_Key->setText(keep ? Requirement->KeptSearchText : QString());
    } else {
        // An anchor tagged -100 leaves the search box as it is. An anchor without the property
        // reads as 0 and so hands over its text.
        if (anchor_ && anchor_->property("qvTag").toInt() != -100) {
            QString text;
            if (auto* line = qobject_cast<QLineEdit*>(anchor_.data()))
                text = line->text();
            else
                text = anchor_->property("text").toString();
            ed_Key->setText(text.trimmed());
        }
        cb_saveValue->setVisible(false);
        cb_saveValue->setChecked(false);
        resize(kWidth, kHeight);
    }
}

void TPPAttendeePrompt::LocateFirstRecord(const QString& currentValue, const QString&) {
    if (!listOpen(listSvr_))
        return;
    // The search of an earlier opening would otherwise still hide rows; Locate sets the new one
    // afterwards.
    if (PPDataSetFormat* grid = gridOf(listSvr_))
        grid->SetSearch(QString(), QString());
    QVTable* t = listSvr_->GetDataSet()->GetDS();
    t->first();
    // A multiple choice has no single current row to look for, so the list stays on its first row.
    if (multiple_) {
        // The chosen rows show in their pane again.
        if (chosenSvr_)
            chosenSvr_->SetControl(SelectedGrid);
        return;
    }
    const QString wanted = currentValue.trimmed();
    if (wanted.isEmpty())
        return;
    // Record numbers start at 1. The first match in table order wins, ignoring case: with "A1"
    // wanted, a row "a10" standing before "A1" is the one found.
    for (int r = 1; r <= t->recordCount(); ++r) {
        t->setRecNo(r);
        if (t->fieldByName(valueColumn_).asString().startsWith(wanted, Qt::CaseInsensitive))
            return;
    }
    // Without a match the loop has left the cursor on the last row, so it goes back to the first.
    t->first();
}

// Does nothing without an open list, a search column and a grid, so blanking the search column
// turns the narrowing off.
void TPPAttendeePrompt::Locate(const QString& text) {
    if (!listOpen(listSvr_) || !searchCol_ || searchCol_->trimmed().isEmpty())
        return;
    PPDataSetFormat* grid = gridOf(listSvr_);
    if (!grid)
        return;
    QString t = text.trimmed();
    if (t.isEmpty())
        t = ed_Key->text().trimmed();
    grid->SetSearch(searchCol_->trimmed(), t);
    const QVector<int> shown = grid->GetViewRecordIndexes();
    // The view reports indexes from 0 while record numbers start at 1: a first shown index of 4
    // selects record "5".
    if (!shown.isEmpty())
        grid->SetSelectedRecNo(QString::number(shown.first() + 1));
}

// Pure arithmetic without any widget: x, y, w and h are the editor, W and H the wanted window
// size, all measured from the screen's top left corner. The window keeps a gap of one from the
// editor and shrinks where the better side is still too small.
QRect TPPAttendeePrompt::anchoredPlace(int x, int y, int w, int h, int W, int H, int SW, int SH) {
    // Goes above only if it does not fit below and there is more room above. With y 600, h 20, H
    // 500 and SH 1000, the bottom would be 1121 and the 380 below is less than 600, so it goes
    // above with top 99.
    const bool above = y + h + H + 1 > SH && SH - (y + h) < y;
    // The same test sideways: with x 1500, w 200, W 750 and SW 1920, 2250 passes the edge and 420
    // is less than 1700, so the right edges are aligned and left becomes 950.
    const bool right = x + W > SW && SW - x < x + w;
    int top, height, left, width;
    if (above) {
        // Not enough room above either: with y 400 and H 500 the height is cut to 395 and the top
        // set to 4, so the window ends at 399, just over the editor.
        if (H + 5 > y) {
            height = y - 5;
            top = 4;
        } else {
            top = y - H - 1;
            height = H;
        }
    } else {
        top = y + h + 1;
        // Cut at the screen's lower edge: with y 300, h 20, H 500 and SH 700 the top is 321 and
        // the height 379 instead of 500.
        height = y + h + H + 1 > SH ? SH - (y + h + 1) : H;
    }
    if (right) {
        // The window is wider than the space from the screen's left edge to the editor's right
        // edge, so it starts at 0 and takes just that space.
        if (x + w - W < 0) {
            width = x + w;
            left = 0;
        } else {
            width = W;
            left = x + w - W;
        }
    } else {
        left = x;
        width = qMin(W, SW - x);
    }
    return QRect(left, top, width, height);
}

// The anchor is a QPointer, so an editor destroyed in the meantime reads as null and the window
// stays where it is.
void TPPAttendeePrompt::PosWin() {
    if (freeMode_ || !anchor_)
        return;
    setWindowState(Qt::WindowNoState);
    QScreen* screen = anchor_->screen() ? anchor_->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, kWidth, kHeight);
    // Measured from the corner of the available area, since anchoredPlace assumes a screen
    // starting at 0, 0. On a second screen starting at 1920, an editor at 2000 becomes 80, and the
    // translate below adds the 1920 back.
    const QPoint origin = anchor_->mapToGlobal(QPoint(0, 0)) - area.topLeft();
    QRect place = anchoredPlace(origin.x(), origin.y(), anchor_->width(), anchor_->height(), kWidth, kHeight,
                                area.width(), area.height());
    place.translate(area.topLeft());
    setGeometry(place);
}

void TPPAttendeePrompt::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!freeMode_)
        PosWin();
    ed_Key->setFocus();
    // No selection and the cursor at the end, so that typing continues the text taken from the
    // editor instead of replacing it.
    ed_Key->deselect();
    ed_Key->setCursorPosition(ed_Key->text().size());
}

// Returns true only when the key closed the window, which tells the callers to pass the event no
// further. Without a configured shortcut no key matches.
bool TPPAttendeePrompt::closeKey(QKeyEvent* event) {
    const QString text = PPDeploy::current().GetShortCut(QStringLiteral("ATTENDEECLOSE")).trimmed();
    if (text.isEmpty())
        return false;
    const QKeyCombination wanted = QVShortCut::fromText(text);
    // Only Shift, Ctrl and Alt are compared, and they must match exactly; other modifier bits,
    // such as the keypad's, are dropped so that they cannot spoil the match.
    const Qt::KeyboardModifiers held = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (wanted.key() == Qt::Key_unknown || event->key() != wanted.key() || held != wanted.keyboardModifiers())
        return false;
    reject();
    return true;
}

void TPPAttendeePrompt::keyReleaseEvent(QKeyEvent* event) {
    if (!closeKey(event))
        QDialog::keyReleaseEvent(event);
}

bool TPPAttendeePrompt::eventFilter(QObject* watched, QEvent* event) {
    // The window hears a released key before the search box does.
    if (event->type() == QEvent::KeyRelease && closeKey(static_cast<QKeyEvent*>(event)))
        return true;
    // Works on the release because the search box has taken the typed character by then, so Locate
    // reads the new text. Escape is let through to the base class.
    if (watched == ed_Key && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape) {
            PPRunUserAction([this, key] { ssKeyUp(key->key()); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Arrow down goes on into the grid, Enter takes the row, and arrow up closes a window hanging on
// an editor but does nothing in free mode. The release of any other key narrows the list again.
void TPPAttendeePrompt::ssKeyUp(int key) {
    switch (key) {
    case Qt::Key_Down:
        StringGrid1->setFocus();
        // The keyboard must reach the item view inside the grid host, if there is one, for the
        // arrow keys to move through the rows.
        if (QWidget* view = StringGrid1->findChild<QAbstractItemView*>())
            view->setFocus();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        bt_OKClick();
        break;
    case Qt::Key_Up:
        if (!freeMode_)
            reject();
        break;
    default:
        Locate(QString());
    }
}

void TPPAttendeePrompt::keyPressEvent(QKeyEvent* event) {
    // Enter belongs to the search box's key release; the dialog's own default button would
    // otherwise answer it a second time.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

// Reads the rows to take, fills the caller's answer, mapping and records, then accepts. A single
// choice takes the first selected row only.
void TPPAttendeePrompt::bt_OKClick() {
    if (!listOpen(listSvr_))
        return;
    // With the chosen-rows pane open, all its rows in pane order; else the list's selection.
    const bool fromPane = multiple_ && chosenSvr_ && paneOpen();
    PPDomainDataSetSvr* source = fromPane ? chosenSvr_.get() : listSvr_;
    QStringList all;
    // Record numbers in the same form as a selection: three rows give "1~2~3".
    if (fromPane && source->GetHasData())
        for (int r = 1; r <= source->GetDataSet()->GetDS()->recordCount(); ++r)
            all << QString::number(r);
    const PCStringList rows(fromPane ? all.join(QLatin1Char('~')) : source->GetSelectedRecNo(), QStringLiteral("~"));
    // No row counts as cancelling: Chosen stays false, so FormClose clears the answer.
    if (rows.Count() == 0) {
        reject();
        return;
    }
    const QString idCol = listSvr_->GetDataSet()->GetIDCols().trimmed();
    // Thrown before the caller's records, answer or mapping have been touched.
    if (idCol.isEmpty())
        throw PPException(QStringLiteral("参与数据集没有指定主键名称:") + listSvr_->GetERI(), nullptr);
    // The mapping string works both ways: filled on entry, it lists pairs to be evaluated into
    // records_; blank on entry, it receives the IDs of the taken rows below.
    const bool mapped = mapping_ && !mapping_->trimmed().isEmpty();
    PCValueList mapping(mapped ? *mapping_ : QString());
    QVTable* t = source->GetDataSet()->GetDS();
    QStringList values, ids;
    {
        // The loop moves the table's cursor from row to row; events and controls are off so that
        // the grid and the listeners do not follow it.
        source->setEventEnabled(false);
        source->DisableControls();
        struct Restore {
            PPDomainDataSetSvr* s;
            ~Restore() {
                s->setEventEnabled(true);
                s->EnableControls();
            }
        } restore{source};
        for (int i = 0; i < rows.Count(); ++i) {
            // The fields and the mapping formulas below are read from the current row, so the move
            // has to come first.
            t->setRecNo(rows.Strings(i).toInt());
            values << t->fieldByName(valueColumn_).asString();
            ids << t->fieldByName(idCol).asString();
            if (mapped && records_) {
                auto* record = new PPAttendeeRecord;
                // The key is the running count, so records already in the set push the new numbers
                // up: with two there, the next key is "2".
                records_->Add(QString::number(records_->Count()), record);
                for (int m = 0; m < mapping.GetCount(); ++m)
                    record->Values->Add(
                        QString::number(m),
                        new PPAttendeeValue(mapping.GetValueNameByIndex(m),
                                            VariantToString(source->GetValues(mapping.GetValueByIndex(m)))));
            }
            if (!multiple_)
                break;
        }
    } // the row source is itself again before closing lets the chosen rows go
    // Two rows with the values A01 and A02 give "A01~A02"; the IDs below are joined in the same
    // order.
    if (answer_)
        *answer_ = values.join(QLatin1Char('~'));
    if (!mapped && mapping_)
        *mapping_ = ids.join(QLatin1Char('~'));
    // Must be set before accept, because accept runs FormClose, which clears the answer while
    // Chosen is false.
    Chosen = true;
    accept();
}

void TPPAttendeePrompt::bt_LocateClick() {
    if (!listSvr_)
        return;
    PCDataSetParams* params = listSvr_->GetDataSet()->GetParams();
    // Taken before the condition editor opens, so that it holds the parameters as the lookup had
    // them.
    const QString kept = params->GetParamsStrRetrieve();
    const QString conditions = listSvr_->PromptForConditions(false);
    // Without conditions there is no fetch and the rows shown stay.
    if (conditions.isEmpty())
        return;
    // The conditions serve this one fetch; the lookup's own parameters come back even when the
    // fetch fails, so that "刷新" and the next opening fetch as before.
    try {
        listSvr_->Retrieve(conditions);
    } catch (...) {
        params->SetParamsStrRetrieve(kept);
        throw;
    }
    params->SetParamsStrRetrieve(kept);
}

void TPPAttendeePrompt::cb_saveasClick() {
    if (!listSvr_ || !listSvr_->GetHasData() || !Requirement)
        return;
    // The action's PRINTFORMAT is preferred and its FORMAT serves when that is blank; with
    // neither, nothing is saved.
    const XMLNode dataSet = Requirement->GetActionDef()->GetNodeByPath(QStringLiteral("DATASET"));
    QString formats = dataSet ? dataSet.Attributes(QStringLiteral("PRINTFORMAT")).trimmed() : QString();
    if (formats.isEmpty() && dataSet)
        formats = dataSet.Attributes(QStringLiteral("FORMAT")).trimmed();
    if (formats.isEmpty())
        return;
    const QString picked = listSvr_->PromptForFormat(formats);
    QString fileName; // the user names the file
    listSvr_->SaveAs(picked, fileName, QString());
}

// QDialog brings both accept and reject here, so the clean-up runs once for either. FormClose
// returns the chosen rows through listSvr_, which FormHide then sets to null.
void TPPAttendeePrompt::done(int result) {
    FormClose();
    FormHide();
    QDialog::done(result);
}

void TPPAttendeePrompt::FormClose() {
    if (multiple_ && chosenSvr_) {
        // Remembered for the next opening, where Prompt reads it back to set the splitter.
        if (Marketplace)
            Marketplace->SetLocalParam(QStringLiteral("ATTENDEE"), QStringLiteral("MUTISELECTWINDOW"),
                                       paneOpen() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        // The chosen rows were deleted from the caller's list when they were picked; they go back
        // before their data set is destroyed, after an accept as well as after a cancel.
        MoveRowToUp(true);
    }
    if (freeMode_ && Requirement) {
        Requirement->KeepSearchText = cb_saveValue->isChecked();
        Requirement->KeptSearchText = cb_saveValue->isChecked() ? ed_Key->text() : QString();
    }
    // A cancelled lookup leaves the caller an empty answer, not its former value.
    if (answer_ && !Chosen)
        answer_->clear();
    // Listener and grid let go of the chosen rows' service before the reset below destroys it.
    chosenListener_->setDataSetSvr(nullptr);
    if (chosenSvr_)
        chosenSvr_->SetControl(nullptr);
    chosenSvr_.reset();
    // The caller's string may not outlive the closing, so the pointer is dropped.
    answer_ = nullptr;
}

// isHidden asks for the pane's own flag, so the result does not depend on the window being on
// screen yet. A splitter dragged down to 0 counts as closed, and value(1) gives 0 if there is no
// second part.
bool TPPAttendeePrompt::paneOpen() const {
    return !Panel4->isHidden() && cxSplitter1->sizes().value(1) > 0;
}

void TPPAttendeePrompt::setSelectedGridVisible(bool show) {
    Panel4->setVisible(show);
}

namespace {
// Record numbers from the highest down, so that deleting one leaves the lower ones valid.
QList<int> descending(const PCStringList& numbers) {
    // Rows 2, 5 and 3 come out as 5, 3, 2; deleting 2 first would turn row 5 into row 4.
    QList<int> out;
    for (int i = 0; i < numbers.Count(); ++i)
        out << numbers.Strings(i).toInt();
    std::sort(out.begin(), out.end(), std::greater<int>());
    return out;
}
} // namespace

// Has an effect only in a multiple choice, since no chosen rows' service exists otherwise.
void TPPAttendeePrompt::MoveRowToDown() {
    if (!chosenSvr_ || !listSvr_ || !listSvr_->GetHasData())
        return;
    const PCStringList rows(listSvr_->GetSelectedRecNo(), QStringLiteral("~"));
    QVTable* from = listSvr_->GetDataSet()->GetDS();
    // All copies are made before the first deletion, so that the selected record numbers still
    // point at the right rows.
    for (int i = 0; i < rows.Count(); ++i) {
        const int r = rows.Strings(i).toInt();
        chosenSvr_->GetDataSet()->CopyDataFrom(from, r, r);
    }
    listSvr_->DisableControls();
    // The list is read-only for the user; the lock is lifted just for these deletions.
    listSvr_->SetReadOnly(false);
    for (int r : descending(rows))
        listSvr_->DeleteRow(r);
    listSvr_->SetReadOnly(true);
    listSvr_->EnableControls();
}

// With all set, as on closing, every chosen row goes back in pane order; otherwise only the
// selected ones do.
void TPPAttendeePrompt::MoveRowToUp(bool all) {
    if (!chosenSvr_ || !listSvr_ || !chosenSvr_->GetHasData())
        return;
    QVTable* from = chosenSvr_->GetDataSet()->GetDS();
    QStringList numbers;
    if (all)
        for (int r = 1; r <= from->recordCount(); ++r)
            numbers << QString::number(r);
    const PCStringList rows(all ? numbers.join(QLatin1Char('~')) : chosenSvr_->GetSelectedRecNo(), QStringLiteral("~"));
    PCDataSet* list = listSvr_->GetDataSet();
    // The tree may have set a filter on the list. It is off while rows are appended and set again
    // afterwards, so that it also decides about the returned rows.
    const QString filter = list->GetFilter();
    if (!filter.isEmpty())
        list->SetFilter(QString());
    listSvr_->DisableControls();
    chosenSvr_->DisableControls();
    for (int i = 0; i < rows.Count(); ++i) {
        const int r = rows.Strings(i).toInt();
        list->CopyDataFrom(from, r, r);
    }
    // As in MoveRowToDown, deleting starts only once every row has been copied.
    chosenSvr_->SetReadOnly(false);
    for (int r : descending(rows))
        chosenSvr_->DeleteRow(r);
    if (!filter.isEmpty())
        list->SetFilter(filter);
    listSvr_->EnableControls();
    chosenSvr_->EnableControls();
    chosenSvr_->SetReadOnly(true);
    for (PPDomainDataSetSvr* s : {listSvr_, chosenSvr_.get()})
        if (PPDataSetFormat* f = s->GetFormat())
            f->setRowSelection(true);
}

// The search is cleared while the grid is still bound to the service; afterwards the window holds
// nothing of the caller's list.
void TPPAttendeePrompt::FormHide() {
    if (listSvr_) {
        if (PPDataSetFormat* grid = gridOf(listSvr_))
            grid->SetSearch(QString(), QString());
        listSvr_->SetControl(nullptr);
    }
    listListener_->setDataSetSvr(nullptr);
    listSvr_ = nullptr;
    colLabels_ = new PCValueList;
}

// Writes straight into the caller's search column string, which Locate reads on the next key. No
// current entry gives an empty code and so switches the narrowing off.
void TPPAttendeePrompt::cb_ColListPropertiesChange() {
    if (!searchCol_)
        return;
    *searchCol_ = cb_ColList->currentIndex() < 0 ? QString() : columnCode(cb_ColList->currentText());
}

// ---- the group tree ----

void TPPAttendeePrompt::updateTree() {
    // Hidden first, so that every early return below leaves the window without a tree.
    Panel5->hide();
    if (!Requirement || !Requirement->HasTree || !Requirement->getTreeDs())
        return;
    // Adding items can change the current item; the flag makes cxTreeView1Change ignore that,
    // since it would otherwise filter or fetch the list in the middle of the filling.
    treeFilling_ = true;
    struct Done {
        TPPAttendeePrompt* w;
        ~Done() {
            w->treeFilling_ = false;
            w->cxTreeView1->setUpdatesEnabled(true);
        }
    } done{this};
    cxTreeView1->setUpdatesEnabled(false);
    // The items carry bare pointers to the nodes, so they go before the nodes are freed.
    cxTreeView1->clear();
    treeNodes_->FreeAll();
    pathIDs_.clear();
    if (folderImage < 0)
        if (PPFrameSvr* frame = frameSvr()) {
            folderImage = frame->GetImageIndex16(QStringLiteral("TB_Folder.bmp"));
            leafImage = frame->GetImageIndex16(QStringLiteral("qv_item.ico"));
        }
    // The root keeps an empty ID, so the rows with an empty parent column become the first level.
    auto* root = new PPAttendeeTreeNode;
    treeNodes_->Add(QString::number(treeNodes_->Count()), root);
    auto* top = new QTreeWidgetItem(cxTreeView1, QStringList(QStringLiteral("全部")));
    top->setData(0, Qt::UserRole, QVariant::fromValue<void*>(root));
    FillTreeView(top, root);
    cxTreeView1->expandAll();
    cxTreeView1->scrollToItem(top, QAbstractItemView::PositionAtTop);
    Panel5->show();
}

// Scans the whole table for rows whose parent is this node's ID and calls itself for each one
// found. With rows A (no parent) and B (parent A), the root finds A, and the call for A finds B.
// Each node costs one full pass, so the time grows with nodes times rows.
void TPPAttendeePrompt::FillTreeView(QTreeWidgetItem* item, PPAttendeeTreeNode* node) {
    PPDomainDataSetSvr* tree = Requirement->getTreeDs();
    QVTable* t = tree->GetDataSet() ? tree->GetDataSet()->GetDS() : nullptr;
    if (!t || !t->active())
        return;
    // A row met again on the path below it would make the walk go round for ever: the IDs on
    // the current path are kept, and a row naming itself as its parent is passed over.
    pathIDs_.insert(node->ID);
    bool hasChildren = false;
    const int count = t->recordCount();
    for (int r = 1; r <= count; ++r) {
        t->setRecNo(r);
        const QString parent = t->fieldByName(Requirement->TreeParentCol).asString();
        if (parent != node->ID)
            continue;
        const QString id = t->fieldByName(Requirement->TreeIDCol).asString();
        if (id == parent || pathIDs_.contains(id))
            continue;
        auto* child = new PPAttendeeTreeNode;
        child->ID = id;
        // Evaluated while the cursor is on this row; the recursive call below moves it.
        child->Value = VariantToString(tree->GetValues(Requirement->TreeFilterValue));
        treeNodes_->Add(QString::number(treeNodes_->Count()), child);
        auto* childItem = new QTreeWidgetItem(item, QStringList(t->fieldByName(Requirement->TreeLabelCol).asString()));
        childItem->setData(0, Qt::UserRole, QVariant::fromValue<void*>(child));
        FillTreeView(childItem, child);
        // The call for the child walked the same table, so the cursor is put back on this row.
        t->setRecNo(r);
        hasChildren = true;
    }
    // Only the path from the root counts, so the same ID may appear again in another branch.
    pathIDs_.remove(node->ID);
    PPFrameSvr* frame = frameSvr();
    item->setIcon(0, frame ? frame->GetImage16(hasChildren ? folderImage : leafImage) : QIcon());
}

// Skips changes made while the tree is filled, and the null item Qt reports when there is no
// current one.
void TPPAttendeePrompt::cxTreeView1Change(QTreeWidgetItem* item) {
    if (!Requirement || !Requirement->HasTree || treeFilling_ || !item || !listSvr_)
        return;
    auto* node = static_cast<PPAttendeeTreeNode*>(item->data(0, Qt::UserRole).value<void*>());
    if (!node)
        return;
    // Either the node's value becomes the parameter named by TreeFilter and the rows are fetched
    // again, or the value itself is the filter over the rows already loaded. In the second case
    // the root's empty value shows all rows.
    if (Requirement->TreeRetrieve) {
        listSvr_->GetDataSet()->GetParams()->SetParams(Requirement->TreeFilter, node->Value);
        listSvr_->Retrieve();
    } else {
        listSvr_->GetDataSet()->SetFilter(node->Value);
    }
}

// ---- what the lists report ----

void PPAttendeePromptDataSetEventListener::keyDown(const QString&, unsigned short&, Qt::KeyboardModifiers shift,
                                                   bool&) {
    PPDomainDataSetSvr* list = window_->GetListSvr();
    // With Shift or Ctrl held the user is extending a selection, which must not be reduced to the
    // current row.
    if (!listOpen(list) || (shift & (Qt::ShiftModifier | Qt::ControlModifier)))
        return;
    // A "~" in the IDs means several rows are selected, and these stay; otherwise the selection
    // follows the cursor.
    if (!list->GetSelectedIDs().contains(QLatin1Char('~')))
        list->SetSelectedRecNo(QString::number(list->GetDataSet()->GetDS()->recNo()));
}

// With the pane closed there is no place to show moved rows, so even in a multiple choice the
// double click accepts.
void PPAttendeePromptDataSetEventListener::dblClickRecord(QVField*) {
    if (!window_->GetMultiple() || !window_->paneOpen())
        window_->bt_OKClick();
    else
        window_->MoveRowToDown();
}

void PPAttendeePromptDataSetEventListener::selectionChanged(PPDataSetFormat*) {
    PPDomainDataSetSvr* list = window_->GetListSvr();
    if (!listOpen(list) || window_->GetStatusFormula().isEmpty())
        return;
    // The formula is evaluated by the list service, so the text changes with the selection.
    window_->StatusBar1->showMessage(VariantToString(list->GetValues(window_->GetStatusFormula())));
}

void PPAttendeePromptSelectedDataSetEventListener::dblClickRecord(QVField*) {
    window_->MoveRowToUp(false);
}
