#pragma once
// The link from one filled cell of a template document to an entity record: the report page
// opens the record behind a cell through it.
#include <QPoint>
#include <QString>

class PPCellID {
public:
    PPCellID(const QPoint& origin, const QString& id, const QString& eri) : origin_(origin), id_(id), eri_(eri) {}

    // The target column and row of the range placement that made the link.
    QPoint GetOrigin() const { return origin_; }
    // The record's ID as the cell's ID formula gave it, untrimmed.
    QString GetID() const { return id_; }
    // The full ERI of the entity attribute that opens the record.
    QString GetERI() const { return eri_; }

private:
    QPoint origin_;
    QString id_;
    QString eri_;
};
