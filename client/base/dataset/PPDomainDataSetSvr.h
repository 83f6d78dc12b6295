#pragma once
// A client service over one data set of the platform, built from its attribute definition: the
// rows it shows, its read-only state and its retrievals from the application server.
#include "client/base/kernel/PPDataSetService.h"
#include "core/base/PCExpTkParser.h"

#include <memory>

class PCDataSet;
class PPExpTkParserDataSetSvr;

class PPDomainDataSetSvr : public PPDataSetService {
    Q_OBJECT

public:
    PPDomainDataSetSvr(PPEntity* entity, const QString& code);
    ~PPDomainDataSetSvr() override;

    PCDataSet* GetDataSet() const override { return dataSet_.get(); }
    bool GetReadOnly() const override { return readOnly_; }
    // Stores the flag and sets the data set's read-only state.
    void SetReadOnly(bool readOnly) override;
    bool GetHasData() const override;
    void Retrieve() override;
    void RetrieveByIDs(const QString& ids) override;

    // The service's own formula names (none here; the data set answers its fields).
    virtual PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);
    // The service's own token resolver, made on first use.
    PPExpTkParserDataSetSvr* GetTKParser();

protected:
    // The server's answers: the data-set XML of a retrieval, of the parameter text and IDs.
    virtual QString RetrieveDS(const QString& params);
    virtual QString RetrieveDSByID(const QString& params, const QString& ids);

private:
    QString parameterText() const;

    std::unique_ptr<PCDataSet> dataSet_;
    std::unique_ptr<PPExpTkParserDataSetSvr> tkParser_;
    bool readOnly_ = false;
};
