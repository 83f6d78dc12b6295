#pragma once
// The designer's window that moves whole entity definitions (with their attributes and actions)
// between the open enterprise and an exchange file, uploads chosen entities to the development
// cloud and runs SQL scripts on the enterprise's database, each through the enterprise's server.
#include "client/base/kernel/PPWindow.h"

#include <QDialog>

#include <memory>

class PCXML;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TPPEntityImportExporter : public PPWindow<QDialog> {
    Q_OBJECT

public:
    TPPEntityImportExporter(QWidget* owner, const QString& enterpriseCode);

    // The rows of the exchange file named in ed_ImpFileName beside the enterprise's entities.
    void ListImportFile();
    // Stores the ticked entities of the file, the first element of each code.
    void ImportEntities();
    // The enterprise's entities, with the development cloud's versions when it has one.
    void ListEntities();
    // Writes the ticked entities to a file the user names.
    void ExportEntities();
    // Sends the ticked entities (or, with RELOAD, their codes) to the development cloud.
    void btDevUpgradeClick();
    // Runs the memo's script in one call.
    void ExecuteSQL();
    void clb_ImpColumnClick(int column);
    void clb_ExpColumnClick(int column);
    // The lists' orders: negative, zero or positive as the first row goes before the second.
    int clb_ImpCompare(QTreeWidgetItem* a, QTreeWidgetItem* b) const;
    int clb_ExpCompare(QTreeWidgetItem* a, QTreeWidgetItem* b) const;
    // The version a list shows of a typecurver text: the third of three parts, else it whole.
    static QString VersionText(const QString& typecurver);

    QTabWidget* cxPageControl1;
    QLineEdit* ed_ImpFileName;
    QPushButton* cxButton5;
    QPushButton* cxButton1;
    QPushButton* cxButton3;
    QPushButton* cxButton11;
    QTreeWidget* clb_Imp;
    QTreeWidget* clb_Exp;
    QPushButton* cxButton13;
    QPushButton* cxButton6;
    QPushButton* cxButton7;
    QPushButton* cxButton12;
    QPushButton* btDevUpgrade;
    QLineEdit* ed_SQLFileName;
    QPushButton* cxButton8;
    QPushButton* cxButton9;
    QPushButton* cxButton10;
    QPlainTextEdit* cxMemo1;
    QPushButton* cxButton2;

private:
    QString eriOf(const QString& code) const;
    // The exchange document of the entities of the codes, the progress shown on the way; the file
    // is written from it as it stands, the cloud sent its text.
    std::unique_ptr<PCXML> exchangeDocument(const QStringList& codes) const;
    void sortList(QTreeWidget* list);

    QString enterpriseCode_;
    int impColumn_ = 0;
    bool impAscending_ = false;
    int expColumn_ = 0;
    bool expAscending_ = false;
};
