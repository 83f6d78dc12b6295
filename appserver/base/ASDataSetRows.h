#pragma once
// The rows of a data set of the metadata, for services that stand below the data services (the
// rights service's organisation login, password change and user properties). The data-set
// service implements it, so the service that ASBatchContext::CreateServiceA makes for the ERI of
// a data-set definition offers it.
#include <QList>
#include <QString>

#include <utility>

class ASDataSetRows {
public:
    // Column names and values as text, in column order.
    using Row = QList<std::pair<QString, QString>>;

    virtual ~ASDataSetRows() = default;
    // Takes the alias of the definition, sets the named parameters (values as given), retrieves
    // and answers every row.
    virtual QList<Row> retrieveRows(const QString& alias, const Row& params) = 0;
};
