#pragma once
// The view of a document being filled: its report tokens reach formulas through its own
// token resolver, made with the view.
#include "core/base/PCExpTkParser.h"
#include "core/base/PCObject.h"

#include <memory>

class PPExpTkParserDocView;

class PPDocView : public PCObject {
    Q_OBJECT

public:
    explicit PPDocView(QObject* owner = nullptr);
    ~PPDocView() override;

    // The report tokens of the view (none yet).
    virtual PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);
    PPExpTkParserDocView* GetTKParser() const { return tkParser_.get(); }

private:
    std::unique_ptr<PPExpTkParserDocView> tkParser_;
};
