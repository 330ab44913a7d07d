/*
 * Resets a model's fields through TRadOzarLibrary at construction and on each Clear, with its
 * lists cleared first.
 */
#include "RadOzar/ModelClass.h"

#include "RadOzar/RadOzarLibrary.h"

TRadOzarModel::TRadOzarModel() {
    FModelState = TModelState::msUnknown;
    Initialize();
}

// A descendant's Finalize and ClearLists do not run from here, since its part is already
// destroyed.
TRadOzarModel::~TRadOzarModel() { Finalize(); }

void TRadOzarModel::Clear(bool /*ARecreate*/) {
    ClearLists();
    TRadOzarLibrary::SetValuesDefaultToFields(*this);
}

void TRadOzarModel::Finalize() { ClearLists(); }

void TRadOzarModel::Initialize() { Clear(true); }
