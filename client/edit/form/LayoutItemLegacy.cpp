/*
 * Builds tab pages straight from the requirement's data sets, one child item to a page. SetParent
 * chooses the data sets and captions for the edit or the view part, and AddDataSetPage makes the
 * sheet and the item that fits the format. The children and sheets_ grow in step, and focusDS
 * relies on that to get from a child to its tab.
 */
#include "client/edit/form/LayoutItemLegacy.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/LayoutItemSingleGrid.h"
#include "client/edit/form/LayoutItemSinglePanel.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/TPPFrameDomainEditMutiDoubleLayout.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QTabWidget>

namespace {

QString translated(const QString& text, const QString& eri) {
    return Marketplace ? Marketplace->Translate(text, eri) : text;
}

// The flag is read from the data set's definition, with case and outer blanks ignored; a missing
// one counts as not on view.
bool onView(PPEditDS* ds) {
    return qv::upTrim(ds->GetDefNode().Attributes(QStringLiteral("ONVIEW"))) == QLatin1String("TRUE");
}

QString browseCaption(PPEditDS* ds) {
    const QString caption = ds->GetDefNode().Attributes(QStringLiteral("CAPTION"));
    return caption.isEmpty() ? translated(QStringLiteral("历史"), QString()) : caption;
}

} // namespace

LayoutItemLegacy::LayoutItemLegacy(PPDomainEditReqMutiDouble* requirement, bool edit)
    : LayoutItem(requirement, -1, edit), edit_(edit) {
    if (TPPFrameDomainEditMutiDoubleLayout* frame = requirement->GetLayoutFrame()) {
        editPages_ = frame->PageEdit;
        viewPages_ = frame->PageView;
    }
}

LayoutItemLegacy::~LayoutItemLegacy() {
    // Drops the pointers only; the sheets are not deleted here.
    sheets_.clear();
}

void LayoutItemLegacy::SetParent(QWidget* parent) {
    LayoutItem::SetParent(parent);
    PPEditDSMngr* manager = GetRequirement()->getEditDSMngr();
    PCSet<PPEditDSBrowse>* browse = manager->getBrowsedsSet();
    if (edit_) {
        PCSet<PPEditDSEditable>* editable = manager->getEditdsSet();
        // Starts at 1 because data set 0 is the main one, which gets no page here.
        for (int i = 1; i < editable->Count(); ++i) {
            QString caption = qv::trimStr(editable->Items(i)->GetDefNode().Attributes(QStringLiteral("CAPTION")));
            if (caption.isEmpty())
                caption = translated(QStringLiteral("明细"), QString());
            AddDataSetPage(editPages_, true, caption, i);
        }
        // The index passed on is the position among all browse data sets, not among the pages
        // made, so skipped ones leave gaps: with only the second one here, its index is 1.
        for (int i = 0; i < browse->Count(); ++i)
            if (!onView(browse->Items(i)))
                AddDataSetPage(editPages_, false, browseCaption(browse->Items(i)), i);
        return;
    }
    int viewWidth = 0;
    for (int i = 0; i < browse->Count(); ++i) {
        if (!onView(browse->Items(i)))
            continue;
        AddDataSetPage(viewPages_, false, browseCaption(browse->Items(i)), i);
        // Formats of other classes add nothing to the width. Two formats reaching from 10 to 310
        // and from 0 to 250 give 300 and 250, so the view becomes 300 wide; with none it is 0.
        if (auto* format = dynamic_cast<PPDataSetCFormat*>(GetRequirement()->GetBrowsedsByIndex(i)->GetFormat()))
            viewWidth = qMax(viewWidth, format->FormatRect.Right - format->FormatRect.Left);
    }
    if (TPPFrameDomainEditMutiDoubleLayout* frame = GetRequirement()->GetLayoutFrame())
        frame->SetViewWidth(viewWidth);
}

void LayoutItemLegacy::AddDataSetPage(QTabWidget* pages, bool edit, const QString& caption, int index) {
    PPDomainDataSetSvr* service =
        edit ? GetRequirement()->GetEditdsByIndex(index) : GetRequirement()->GetBrowsedsByIndex(index);
    // The page goes again when its data set cannot be shown (the page control lets go of it).
    auto sheet = std::make_unique<QWidget>(OwnerFrame());
    sheet->setObjectName(NextFrameName());
    pages->addTab(sheet.get(), translated(caption, GetRequirement()->GetERI()));
    // A missing service is treated like a missing format. The tab already exists at this point,
    // and the throw removes it by destroying the sheet.
    PPDataSetFormat* format = service ? service->GetFormat() : nullptr;
    if (!format)
        throw Exception(translated(QStringLiteral("必须首先制定格式类型"), QString()));
    // Declared after the sheet, so if placing the item throws, the item is destroyed before the
    // sheet it was being put into.
    std::unique_ptr<LayoutItem> item;
    // Kind 0 gets a panel item and kind 3 a grid item; any other kind throws.
    switch (format->GetKindCode()) {
    case 0:
        item = std::make_unique<LayoutItemSinglePanel>(GetRequirement(), index, edit);
        break;
    case 3:
        item = std::make_unique<LayoutItemSingleGrid>(GetRequirement(), index, edit);
        break;
    default:
        throw Exception(translated(QStringLiteral("错误格式类型"), QString()));
    }
    // Set before SetParent, so the flag already holds while the item places itself.
    item->SetClient(true);
    item->SetParent(sheet.get());
    AddChild(std::move(item));
    // The sheet is released only after the child is stored, so a failure up to then still deletes
    // the page.
    sheets_ << sheet.release();
}

bool LayoutItemLegacy::focusDS(PPDomainDataSetSvr* service) {
    for (int i = 0; i < GetChildCount() && i < sheets_.size(); ++i)
        if (GetChild(i)->focusDS(service)) {
            QWidget* sheet = sheets_[i];
            // The item does not record which control holds a sheet, so both are asked; indexOf
            // gives -1 for a sheet that is not there.
            for (QTabWidget* pages : {editPages_, viewPages_})
                if (pages && pages->indexOf(sheet) >= 0)
                    pages->setCurrentWidget(sheet);
            return true;
        }
    return false;
}
