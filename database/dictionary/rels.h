#pragma once
#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

class TRels;

// One column of a foreign key of a dataset's table. Published, as the dictionary
// reader fills it by name.
class TRel : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string NomIndex MEMBER NomIndex)
    Q_PROPERTY(std::string Campo MEMBER Campo)
    Q_PROPERTY(int32_t Posicion MEMBER Posicion)
    Q_PROPERTY(std::string TablaRel MEMBER TablaRel)
    Q_PROPERTY(std::string CampoRel MEMBER CampoRel)
    Q_PROPERTY(bool Muestra MEMBER Muestra)

public:
    // Adds the relation to Collection (which then owns it).
    explicit TRel(TRels *collection = nullptr);
    ~TRel() override;

    TRels *Collection() const { return collection_; }
    // Copies another relation; null is traced, other classes are ignored.
    virtual void Assign(const QObject *source);

    std::string NomIndex;   // the foreign key's index
    std::string Campo;      // column of this table
    int32_t Posicion = 0;   // position of the column in the key
    std::string TablaRel;   // referenced table
    std::string CampoRel;   // referenced column
    bool Muestra = false;   // last column of its key

private:
    friend class TRels;
    TRels *collection_ = nullptr;
};

// The foreign-key relations of a dataset's table, one TRel per key column.
class TRels : public QObject {
    Q_OBJECT

public:
    TRels() = default;
    ~TRels() override;
    TRels(const TRels &) = delete;
    TRels &operator=(const TRels &) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TRel *Add() { return new TRel(this); }
    void Delete(int index);
    void Clear();
    TRel *GetItem(int index) const;
    // Replaces the relation at Index with a copy of Value.
    void SetItem(int index, const TRel *value);
    // A copy of every relation of Source; null only traces.
    virtual void Assign(const TRels *source);

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate()
    {
        if (updateCount_ > 0)
            --updateCount_;
    }
    int UpdateCount() const { return updateCount_; }

private:
    friend class TRel;
    std::vector<TRel *> items_;  // owned
    int updateCount_ = 0;
};
