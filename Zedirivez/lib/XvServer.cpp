#include "Zedirivez/lib/XvServer.h"

bool TXvServer::IsMaquinaOrvane() { return FIsMaquinaOrvane.load(); }
int TXvServer::getCodigoEntidade() { return 0; }
std::string TXvServer::pathRepositorio() { return std::string(); }
void TXvServer::pathDatabase(bool) {}
void TXvServer::clear() {}
