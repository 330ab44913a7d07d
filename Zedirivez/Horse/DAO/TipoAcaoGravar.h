// TTipoAcaoGravar: how a DAO's save was asked for (none, POST, PUT). The saves that take it do the same in
// every mode.
#pragma once

enum class TTipoAcaoGravar { tpNone, tpPost, tpPut };
