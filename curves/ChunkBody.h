// Bounds for chunk bodies that carry their own counts.
#pragma once
#include "platform/mfc/CFile.h"
#include "platform/win32/win32.h"

// Bytes that a body reader may consume from the current position: the body
// length from the chunk header just before it (CChunker calls Load right after
// the header), never more than the stream holds.
ULONGLONG ChunkBodyBytesAvailable(CFile* file);
