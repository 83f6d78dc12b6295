/*
 * Shows a row of editors for a data set's visible parameters and moves values between them and the
 * parameter document. The constructor fills work_, a second parameter object, from the data set's
 * text, reads the layout numbers and builds the editors, which params_ keeps by parameter code.
 * GetRetrieveParams writes the editors into work_ and returns its retrieve text; afterRetrieve
 * goes the other way and loads the data set's values into the editors. A click on an editor's
 * button fills its box from a date picker or a lookup.
 */
#include "client/browse/browser/PPParamMngr.h"

#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/TPPFrameViewItemCondition.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/QVText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

XMLNode childNamed(const XMLNode& node, const char* name) {
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (named(child, name))
            return child;
    // An empty node tests false, which is how the callers notice a missing child.
    return XMLNode();
}

// The alias's PARAMS element of the parameter document; none when it is missing.
XMLNode barNode(PCDataSetParams* params) {
    const XMLNode alias = params->GetAliasNode();
    return alias ? childNamed(alias, "PARAMS") : XMLNode();
}

int layoutValue(const XMLNode& node, const char* name, int fallback) {
    const QString text = node ? node.Attributes(QLatin1String(name)) : QString();
    // Missing, empty and 0 all give the fallback, so HGAP="0" means a gap of 20 and COLPERROW is
    // never 0 when ArrangeParams divides by it.
    const int value = qv::trimStr(text).isEmpty() ? 0 : PPDomainBrowserReqRes::IntegerOf(text);
    return value == 0 ? fallback : value;
}

bool isDate(int type) {
    // Parameters of these two types get the "..." button without a lookup, and the click opens the
    // date picker.
    return type == 9 || type == 11;
}

// The row's parts follow its width as their form's anchors say: the caption as wide as its text
// (at most its form's width), the value box filling the rest, the "..." button at the right.
void fitEditor(TPPDataSetCond_Param* editor) {
    constexpr int kCaptionWidth = 120; // the form's
    const int width = editor->width();
    // Applies the style's font first, otherwise the caption would be measured with the wrong one.
    editor->Label1->ensurePolished();
    const int caption =
        qMin(kCaptionWidth, editor->Label1->fontMetrics().horizontalAdvance(editor->Label1->text()) + 8);
    // isHidden tells whether the button itself was hidden; isVisible would also be false while the
    // frame is not on screen yet.
    const int button = editor->BitBtn1->isHidden() ? 0 : editor->BitBtn1->width() + 2;
    const int left = caption + 6;
    // For a row 300 wide, a text of 60 and a button of 20: caption 68, left 74, button 22, box
    // 202, and the button stands at 278. The minimum of 20 keeps the box from getting a negative
    // width in a narrow row.
    const int box = qMax(20, width - left - button - 2);
    editor->Label1->setGeometry(0, editor->Label1->y(), caption, editor->Label1->height());
    editor->MaskEdit1->setGeometry(left, editor->MaskEdit1->y(), box, editor->MaskEdit1->height());
    editor->ed_Value->setGeometry(left, editor->ed_Value->y(), box, editor->ed_Value->height());
    editor->BitBtn1->move(left + box + 2, editor->BitBtn1->y());
}

// Shared by every bar of the process, never reset: the editors' names stay unique.
int editorCounter = 0;

} // namespace

PPParamMngr::PPParamMngr(TPPFrameViewItemCondition* frame)
    : PPDataSetEventListener(frame->GetDataSetSvr(), QString()), service_(frame->GetDataSetSvr()), frame_(frame) {
    PCDataSet* dataSet = service_->GetDataSet();
    work_ = std::make_unique<PCDataSetParams>(dataSet);
    work_->SetParamsStr(dataSet->GetParams()->GetParamsStr());
    params_ = std::make_unique<PCSet<TPPDataSetCond_Param>>(true);
    const XMLNode bar = barNode(work_.get());
    // The four numbers have to be read before BuildParams, which uses colHeight_ and ends in
    // ArrangeParams.
    hGap_ = layoutValue(bar, "HGAP", 20);
    vGap_ = layoutValue(bar, "VGAP", 2);
    colPerRow_ = layoutValue(bar, "COLPERROW", 4);
    colHeight_ = layoutValue(bar, "COLHEIGHT", 33);
    BuildParams();
}

PPParamMngr::~PPParamMngr() {
    params_.reset();
    work_.reset();
}

void PPParamMngr::BuildParams() {
    const XMLNode bar = barNode(work_.get());
    PCDataSet* dataSet = service_->GetDataSet();
    for (XMLNode child = bar ? bar.FirstChild() : XMLNode(); child; child = child.NextSibling()) {
        // A PARAM without VISIBLE gets no editor, and so no entry in params_; the lookup's CODECOL
        // search depends on that.
        if (!named(child, "PARAM") || qv::upTrim(child.Attributes(QStringLiteral("VISIBLE"))) != QLatin1String("TRUE"))
            continue;
        const QString code = child.Attributes(QStringLiteral("CODE"));
        const QString caption = dataSet->GetParamAtt(code, QStringLiteral("NAME"));
        const QString value = service_->ReplaceSysValue(child.Attributes(QStringLiteral("VALUE")));
        const QString expression = qv::trimStr(child.Attributes(QStringLiteral("EXPRESSION")));
        auto* editor = new TPPDataSetCond_Param(nullptr);
        editor->setObjectName(QStringLiteral("PARAM_%1").arg(++editorCounter));
        editor->Label1->setText(caption);
        editor->BitBtn1->hide();
        editor->setExpression(expression);
        editor->setValue(value);
        if (isDate(work_->GetParamType(code)))
            editor->BitBtn1->show();
        editor->resize(editor->width(), colHeight_);
        if (childNamed(child, "ATTENDEE"))
            editor->BitBtn1->show();
        editor->setParent(frame_);
        // Needed after setParent, which hides a widget.
        editor->show();
        // The button is passed along because ParamButtonClick finds the editor as the sender's
        // parent. With this as context the connection ends together with the manager.
        QObject::connect(editor->BitBtn1, &QPushButton::clicked, this,
                         PPUserAction([this, button = editor->BitBtn1] { ParamButtonClick(button); }));
        params_->Add(code, editor);
    }
    ArrangeParams();
}

void PPParamMngr::ArrangeParams() {
    const int count = params_->Count();
    // A panel 860 wide with 4 columns and gaps of 20 gives (860 - 60) / 4 = 200, so the columns
    // start at 5, 225, 445 and 665.
    const int width = int(double(frame_->Panel1->width() - (colPerRow_ - 1) * hGap_) / colPerRow_);
    int x = 5;
    int y = vGap_;
    for (int i = 0; i < count; ++i) {
        TPPDataSetCond_Param* editor = params_->Items(i);
        editor->setGeometry(x, y, width, editor->height());
        fitEditor(editor);
        x += width + hGap_;
        // The last editor also ends its row, so that a partly filled row counts towards the
        // height. Six editors of height 33 in 4 columns with a gap of 2 take y from 2 to 37 to 72,
        // and barHeight_ becomes 74; without that case it would be 39.
        if (colPerRow_ == 1 || (i + 1) % colPerRow_ == 0 || i == count - 1) {
            y += editor->height() + vGap_;
            x = 5;
        }
    }
    barHeight_ = y + vGap_;
}

QString PPParamMngr::GetRetrieveParams() {
    // The editors are written back first, so the text returned carries what the user has typed
    // since the last load.
    for (int i = 0; i < params_->Count(); ++i)
        work_->SetParams(params_->Strings(i), params_->Items(i)->getValue());
    return work_->GetParamsStrRetrieve();
}

void PPParamMngr::LoadParamValues(const QString& text) {
    // The text is parsed into work_ first; the editors then read their values from there by code.
    work_->SetParamsStrRetrieve(text);
    for (int i = 0; i < params_->Count(); ++i)
        params_->Items(i)->setValue(work_->GetParams(params_->Strings(i)));
}

void PPParamMngr::afterRetrieve() {
    LoadParamValues(service_->GetDataSet()->GetParams()->GetParamsStrRetrieve());
}

void PPParamMngr::ParamButtonClick(QObject* sender) {
    auto* editor = sender ? qobject_cast<TPPDataSetCond_Param*>(sender->parent()) : nullptr;
    QString key;
    for (int i = 0; i < params_->Count(); ++i)
        if (params_->Items(i) == editor)
            key = params_->Strings(i);
    // The key stays empty when the sender's parent is not one of this bar's editors.
    if (!editor || qv::trimStr(key).isEmpty())
        return;
    // Comes before the lookup: a date parameter that also has an ATTENDEE opens the picker only.
    // An empty date leaves the old text.
    if (isDate(work_->GetParamType(key))) {
        const QString date = QVUserInteraction::current().pickDate();
        if (!date.isEmpty())
            editor->MaskEdit1->setText(date);
        editor->MaskEdit1->setFocus();
        return;
    }
    XMLNode param = work_->GetParamNode(key);
    const XMLNode lookup = param ? childNamed(param, "ATTENDEE") : XMLNode();
    if (!lookup)
        return;
    const QString eri = service_->GetEntity()->AttFullERI(lookup.Attributes(QStringLiteral("ERI")));
    const QString action = lookup.Attributes(QStringLiteral("ACTION"));
    const QString valueName = lookup.Attributes(QStringLiteral("VALUE"));
    const bool force = lookup.Attributes(QStringLiteral("AUTOFRESH")) == QLatin1String("TRUE");
    const bool multiple = lookup.Attributes(QStringLiteral("MUTISELECT")) == QLatin1String("TRUE");
    if (qv::trimStr(eri).isEmpty() || action.isEmpty() || valueName.isEmpty())
        return;
    PCValueList values;
    // The box's present text goes in under the same name the answer is asked for.
    values.SetValue(valueName, qv::trimStr(editor->MaskEdit1->text()));
    for (XMLNode column = lookup.FirstChild(); column; column = column.NextSibling()) {
        if (!named(column, "CODECOL"))
            continue;
        // VALUE names the parameter to read and ATTPARAM the name the lookup gets it under: with
        // VALUE="DEPT", ATTPARAM="DEPTID" and 10 in the DEPT editor, the lookup receives DEPTID =
        // 10. A parameter that is not visible has no editor and raises the error.
        TPPDataSetCond_Param* source = params_->Find(column.Attributes(QStringLiteral("VALUE")));
        if (!source)
            throw PPException(QStringLiteral("报表参数引用错误"), nullptr);
        const QString value = source->getValue();
        // An empty value stops the lookup only when REQUIRED is exactly "TRUE"; otherwise it is
        // passed on empty.
        if (value.isEmpty() && column.Attributes(QStringLiteral("REQUIRED")) == QLatin1String("TRUE")) {
            const QString message = qv::trimStr(column.Attributes(QStringLiteral("MESSAGE")));
            throw PPException(message.isEmpty() ? QStringLiteral("输入不完全") : message, nullptr);
        }
        values.SetValue(column.Attributes(QStringLiteral("ATTPARAM")), value);
    }
    auto* lookups = Marketplace && Marketplace->GetPresentationMngr()
                        ? qobject_cast<PPDomainAttendeeSvr*>(Marketplace->GetPresentationMngr()->AttendeeSvr)
                        : nullptr;
    if (!lookups)
        return;
    QString answer, unused;
    lookups->prompt(eri, action, &values, valueName, force, answer, multiple, unused, QString(), true, QString(),
                    nullptr, nullptr, false);
    param = work_->GetParamNode(key);
    // An empty answer keeps the text that was in the box.
    if (!qv::trimStr(answer).isEmpty()) {
        if (multiple) {
            // NOQUOT is read from the PARAM element, while MUTISELECT comes from its ATTENDEE
            // child.
            const bool plain = qv::upTrim(param.Attributes(QStringLiteral("NOQUOT"))) == QLatin1String("TRUE");
            QStringList items;
            // The answer A~O'B becomes 'A','O''B', with the inner quote doubled so that it does
            // not end the item early; with NOQUOT it becomes A,O'B.
            for (const QString& item : answer.split(QLatin1Char('~'))) {
                const QString trimmed = qv::trimStr(item);
                items << (plain
                              ? trimmed
                              : QLatin1Char('\'') + QString(trimmed).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                    QLatin1Char('\''));
            }
            editor->MaskEdit1->setText(items.join(QLatin1Char(',')));
        } else {
            editor->MaskEdit1->setText(qv::trimStr(answer));
        }
    }
    editor->MaskEdit1->setFocus();
}
