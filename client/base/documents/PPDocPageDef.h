#pragma once
// One printed page of one view of a template document: the records that fell on it, as the
// data set's 1-based record numbers.
class PPDocPageDef {
public:
    PPDocPageDef(int first, int last) : first_(first), last_(last) {}
    int GetFirst() const { return first_; }
    int GetLast() const { return last_; }

private:
    int first_;
    int last_;
};
