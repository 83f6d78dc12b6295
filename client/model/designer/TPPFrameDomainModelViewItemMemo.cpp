/*
 * Opens the memo page's form, sets its font and passes the modified mark through to the text
 * document.
 */
#include "client/model/designer/TPPFrameDomainModelViewItemMemo.h"

#include <QPlainTextEdit>
#include <QTextDocument>

TPPFrameDomainModelViewItemMemo::TPPFrameDomainModelViewItemMemo(QWidget* parent) : PPWindow(parent) {
    // Must come first, because Memo1 is used right after it.
    openForm(this);
    // The character height of 16 pixels the page is drawn with.
    QFont font = Memo1->font();
    font.setPixelSize(16);
    Memo1->setFont(font);
}

bool TPPFrameDomainModelViewItemMemo::GetModified() const {
    return Memo1->document()->isModified();
}

void TPPFrameDomainModelViewItemMemo::SetModified(bool modified) {
    Memo1->document()->setModified(modified);
}
