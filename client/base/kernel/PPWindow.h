#pragma once
// The recipe every fixed window of the client follows, as a base over its Qt class (QDialog,
// QWidget): it opens from its Qt Designer form, whose object names are the names the window's
// members and tests know; its handlers are reached through the one user-action guard, so that an
// error a user's action raises is shown where it started and the window stays usable; its texts
// are put in the client's language.
//
//     class TPPSomething : public PPWindow<QDialog>, public Ui::TPPSomething {
//         ...
//     TPPSomething::TPPSomething(QWidget* owner) : PPWindow(owner) {
//         openForm(this);
//         onAction(btOK, &QPushButton::clicked, [this] { btOKClick(); });
#include "client/base/kernel/PPMarketplace.h"

#include <QString>

#include <utility>

template <typename Base> class PPWindow : public Base {
public:
    using Base::Base;

protected:
    // Builds the window's widgets from its form on this window.
    template <typename Form> void openForm(Form* form) { form->setupUi(this); }

    // A handler of a user's action on the sender's signal, through the user-action guard.
    template <typename Sender, typename Signal, typename F>
    QMetaObject::Connection onAction(Sender* sender, Signal signal, F action) {
        return QObject::connect(sender, signal, this, PPUserAction(std::move(action)));
    }

    // The text in the client's language (in the dictionaries of the ERI's enterprise, when one is
    // given); the text itself before there is a marketplace.
    static QString translated(const QString& text, const QString& eri = QString()) {
        return Marketplace ? Marketplace->Translate(text, eri) : text;
    }
};
