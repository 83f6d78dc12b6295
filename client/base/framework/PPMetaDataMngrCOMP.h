#pragma once
// The metadata manager of one enterprise the user is logged in to: its code is the enterprise
// code, its definitions come from the application server running in this process.
#include "client/base/framework/PPMetaDataMngr.h"

class PPDomainSheetSvr;

class PPMetaDataMngrCOMP : public PPMetaDataMngr {
    Q_OBJECT

public:
    // The code stays empty until the login completes.
    explicit PPMetaDataMngrCOMP(PPMarketplace* marketplace);
    ~PPMetaDataMngrCOMP() override;

    // From the definition cache of the enterprise that the ERI's own first part names.
    PCAttributeDef* GetAttDefs(const QString& eri) override;

    // The sheet most recently opened for the enterprise (recorded by the main window service);
    // null when none is open.
    PPDomainSheetSvr* getSheetSvr() const { return sheetSvr_; }
    void setSheetSvr(PPDomainSheetSvr* sheet) { sheetSvr_ = sheet; }

private:
    PPDomainSheetSvr* sheetSvr_ = nullptr; // not owned
};
