// The life-cycle and data operations that every framework model, DAO and controller offers. Each
// implementing class runs its own virtual operation of the same name.
//
// The DAO's one-row load is LoadObject here: a DAO's own Load answers its model's type, and C++ does not
// tell two functions apart by their result alone.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "Zedirivez/Horse/model/ModelReflection.h"
#include "Zedirivez/interfaces/connection.h"

#include <cstdint>
#include <memory>
#include <string>

class TRadOzarExDict;

// Window handle of the desktop forms, kept for descendants.
using TWindowHandle = uintptr_t;

class IModel {
public:
    virtual ~IModel() = default;
    virtual void Initialize() = 0;
    virtual void Finalize() = 0;
    virtual void Clear(bool ARecreate) = 0;
    virtual void ClearLists() = 0;
};

class IDAO {
public:
    virtual ~IDAO() = default;
    virtual void Initialize(IConnectionPtr AConnection) = 0;
    virtual void Finalize() = 0;
    virtual bool Save(TMetaObject& ARecord, const std::string& AMatching) = 0;
    // A new model of the row with that key, or nullptr.
    virtual std::unique_ptr<TMetaObject> LoadObject(int32_t AID) = 0;
    virtual bool Delete(int32_t AID) = 0;
};

class IController {
public:
    virtual ~IController() = default;
    virtual void Initialize(IConnectionPtr AConnection, TWindowHandle AHandle) = 0;
    virtual void Finalize() = 0;
    virtual bool Load(int32_t AIndex, int32_t AID) = 0;
    virtual bool Load(int32_t AIndex, int32_t AID, const std::string& AIDFieldName) = 0;
    virtual bool Load(const std::string& ATable, int32_t AIndex, int32_t AID) = 0;
    virtual bool LoadSQL(int32_t AIndex, const std::string& ASQL) = 0;
    virtual bool LoadByWhere(int32_t AIndex, const std::string& AWhere, const std::string& AOrderBy) = 0;
    virtual bool LoadListByWhere(int32_t AIndex, const std::string& AWhere, const std::string& AOrderBy) = 0;
    virtual bool LoadListSQL(int32_t AIndex, const std::string& ASQL) = 0;
    virtual TRecSearchSelectParams SearchByWhere(const TRecSearchSelectParams& AParams,
                                                 TRadOzarExDict* AResultDictionary) = 0;
};
