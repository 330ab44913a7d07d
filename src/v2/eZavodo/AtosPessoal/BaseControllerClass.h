// The entity controller base of the personnel-acts tables that have one (the submission log); it adds
// nothing to the generic controller and registers no route of its own.
#pragma once

#include "src/controller/BaseController.h"

template <class TModel>
class TAtosPessoalBaseController : public TBaseController<TModel> {};
