#pragma once
#include "database/xml/xmlprogresswrapper.h"

#include <memory>

class QIODevice;
class TIBTransaction;

// Reads an XML answer from Stream (from its start) and stores it node by node in table XML,
// replacing its rows; returns the rows written (0 when Transaction or its database is missing).
// Callback gets "PROGRESS:" and the reader's messages while reading, "NODE:<name>" before each
// row. Input the reader refuses raises "XML error: ..." ("... unknown encoding" for an HTML
// page), a document without element "Error en el formato xml (no root)". Characters the
// database cannot hold become "?" (traced with their count). On every failure table XML keeps
// the rows it had: a failure while writing undoes the delete and the rows written so far. A
// transaction that was not running is started and committed here.
// Where an import's time went, for measurements: seconds spent in the engine's calls that
// write the rows (the rest is reading the answer and making the rows ready).
struct TXMLImportStats {
    double EngineSeconds = 0;
};

int ImportXMLStream(const std::shared_ptr<TIBTransaction> &Transaction, QIODevice *Stream,
                    const TXMLImportEvent &Callback, TXMLImportStats *Stats = nullptr);
