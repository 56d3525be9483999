#pragma once

// Base of every node of the SELECT parser's tree. Nodes are created through the parser's
// node list (TParserNodeList), which alone frees them.
class TParserBaseObject {
public:
    TParserBaseObject() = default;
    virtual ~TParserBaseObject() = default;
    TParserBaseObject(const TParserBaseObject &) = delete;
    TParserBaseObject &operator=(const TParserBaseObject &) = delete;
};
