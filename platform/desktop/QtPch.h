// The Qt headers that the desktop units use, precompiled once for all of them.
#pragma once

#include <QtWidgets>
#include <QtWebSockets/QWebSocket>
#include <QtPrintSupport/QPrinter>
#include <string>
#include <vector>
#include <functional>
#include <memory>
