#pragma once
// A client service over one data set of the platform, built from its attribute definition: the
// rows it shows, its read-only state and its retrievals from the application server.
#include "client/base/framework/PPService.h"
#include "core/formula/PCExpTkParser.h"

#include <memory>

class PCDataSet;
class PPExpTkParserDataSetSvr;

class PPDomainDataSetSvr : public PPService {
    Q_OBJECT

public:
    PPDomainDataSetSvr(PPEntity* entity, const QString& code);
    ~PPDomainDataSetSvr() override;

    PCDataSet* GetDataSet() const { return dataSet_.get(); }
    bool GetReadOnly() const { return readOnly_; }
    // Stores the flag and sets the data set's read-only state.
    void SetReadOnly(bool readOnly);
    // The data set is open and holds rows.
    bool GetHasData() const;
    // Runs the retrieval again.
    void Retrieve();
    // Replaces the data with exactly the records of the IDs ("~"-joined) as the server gives them.
    void RetrieveByIDs(const QString& ids);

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
