// A progress message of a personnel-acts run: {"action", "order", "data", "message"}; writing the kind
// (Tag) sets the action name and order.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ConstantsClass.h"
#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TWebSocket_Model : public TAtosPessoalModel {
    NB_MODEL_EXTENDS(TWebSocket_Model, TAtosPessoalModel, NoTable())
    NB_FIELD_JSON(std::string, Action, NoFlags, "action")
    NB_FIELD_JSON(int32_t, Order, NoFlags, "order")
    NB_FIELD_JSON(std::string, Data, NoFlags, "data")
    NB_FIELD_JSON(std::string, Message, NoFlags, "message")
    void SetTag(TTypeWebSocket ATag);
    TTypeWebSocket Tag() const { return FTag; }

private:
    TTypeWebSocket FTag = TTypeWebSocket::twsStart;
};
