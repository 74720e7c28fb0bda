// A written page read back with libxml2 as XML: whether it is well-formed,
// its charts by id and its numbers by data-key.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tervalo::report::testing {

struct NumberCell {
    std::string value;  // data-value
    std::string text;   // what the page shows
};

struct ParsedPage {
    bool wellFormed = false;
    std::string errors;                        // the parser's messages
    std::map<std::string, long> chartPoints;   // svg id -> data-points
    std::map<std::string, NumberCell> numbers; // data-key -> cell
    std::vector<std::string> elementNames;     // every element, in document order
    std::vector<std::string> references;       // every href, src and xlink:href
    std::string text;                          // all character data
};

inline std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) {
        return {};
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

inline bool hasAttribute(xmlNode* node, const char* name) {
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

inline std::string content(xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string text(value != nullptr ? reinterpret_cast<const char*>(value) : "");
    xmlFree(value);
    return text;
}

inline void forEachElement(xmlNode* node, const std::function<void(xmlNode*)>& visit) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            visit(node);
            forEachElement(node->children, visit);
        }
    }
}

inline ParsedPage parsePage(const std::string& page) {
    ParsedPage parsed;
    // The error's type is const in newer libxml2; a generic lambda fits either.
    xmlSetStructuredErrorFunc(&parsed.errors, [](void* errors, auto error) {
        *static_cast<std::string*>(errors) += "line " + std::to_string(error->line) + ": " + error->message;
    });
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(page.data(), static_cast<int>(page.size()), "page.xhtml", "UTF-8", XML_PARSE_NONET),
        xmlFreeDoc);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!doc) {
        return parsed;
    }
    parsed.wellFormed = true;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    parsed.text = content(root);
    forEachElement(root, [&](xmlNode* node) {
        const std::string name = reinterpret_cast<const char*>(node->name);
        parsed.elementNames.push_back(name);
        for (const char* reference : {"href", "src"}) {
            if (hasAttribute(node, reference)) {
                parsed.references.push_back(attribute(node, reference));
            }
        }
        if (name == "svg" && hasAttribute(node, "id")) {
            parsed.chartPoints[attribute(node, "id")] = std::stol(attribute(node, "data-points"));
        }
        if (hasAttribute(node, "data-key")) {
            parsed.numbers[attribute(node, "data-key")] = {attribute(node, "data-value"), content(node)};
        }
    });
    return parsed;
}

}  // namespace tervalo::report::testing
