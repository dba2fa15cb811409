// dorvant-host describe: what the bundle's description declared, and the host parameters of an
// instance.

#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "HostBundle.h"
#include "HostError.h"
#include "HostInstance.h"
#include "Text.h"

namespace dorvant_host {

namespace {

// The instance whose parameters are listed is made at this sample rate; no audio is run through it
// here.
constexpr float kDescribeRate = 48000.0f;

std::string Yes(bool value)
{
    return value ? "yes" : "no";
}

std::string CategoryText(uint32_t categories)
{
    std::string text = Hex32(categories);
    // Equality, not a bit test: a value that holds dynamics together with another category prints
    // as hex alone.
    if (categories == AAX_ePlugInCategory_Dynamics) {
        text += " (dynamics)";
    }
    return text;
}

std::string ProcPtrText(AAX_CProcPtrID id)
{
    switch (id) {
    case kAAX_ProcPtrID_Create_EffectParameters: return std::to_string(id) + " (effect parameters)";
    case kAAX_ProcPtrID_Create_EffectGUI: return std::to_string(id) + " (effect GUI)";
    default: return std::to_string(id);
    }
}

// Absence has its own text, which keeps an undeclared property apart from one declared as 0.
// fourCC picks the reading of the value: four characters in quotes for type IDs, otherwise a plain
// number.
std::string PropertyText(const AAX_SComponentDefinition& c, AAX_EProperty property, bool fourCC)
{
    AAX_CPropertyValue value = 0;
    if (!AAX_FindProperty(c, property, &value)) {
        return "not declared";
    }
    if (!fourCC) {
        return std::to_string(value);
    }
    std::string text = "'";
    text += FourCCText(static_cast<AAX_CTypeID>(value));
    text += '\'';
    return text;
}

void PrintComponent(int index, const AAX_SComponentDefinition& c)
{
    std::printf("  component %d:\n", index);
    std::printf("    input stem format:    %s\n", StemFormatText(InputStemFormat(c)).c_str());
    std::printf("    output stem format:   %s\n", StemFormatText(OutputStemFormat(c)).c_str());
    std::printf("    native type ID:       %s\n", PropertyText(c, AAX_eProperty_PlugInID_Native, true).c_str());
    std::printf("    AudioSuite type ID:   %s\n", PropertyText(c, AAX_eProperty_PlugInID_AudioSuite, true).c_str());
    std::printf("    manufacturer ID:      %s\n", PropertyText(c, AAX_eProperty_ManufacturerID, true).c_str());
    std::printf("    product ID:           %s\n", PropertyText(c, AAX_eProperty_ProductID, true).c_str());
    std::printf("    audio in / out:       %s / %s\n", Yes(c.hasAudioIn).c_str(), Yes(c.hasAudioOut).c_str());
    // The side-chain input and the property that declares support for it are read separately and
    // shown side by side, so a component that has one without the other can be spotted.
    std::printf("    side-chain input:     %s (property: %s)\n", Yes(c.hasSideChainIn).c_str(),
                PropertyText(c, AAX_eProperty_SupportsSideChainInput, false).c_str());
    std::printf("    latency:              %s samples\n", PropertyText(c, AAX_eProperty_LatencyContribution, false).c_str());
    std::printf("    can bypass:           %s\n", PropertyText(c, AAX_eProperty_CanBypass, false).c_str());
    std::printf("    uses transport:       %s\n", PropertyText(c, AAX_eProperty_UsesTransport, false).c_str());
    int midi = 0;
    for (int32_t i = 0; i < c.numMIDINodes; ++i) {
        const AAX_SMIDINodeEntry& node = c.midiNodes[i];
        // Transport nodes get their own line and do not count in midi, so a component with nothing
        // but a transport node still prints "MIDI nodes: none".
        if (node.type == AAX_eMIDINodeType_Transport) {
            std::printf("    transport node:       \"%s\"\n", node.name);
        } else {
            // Indexed by node.type, so the order must follow the enum's values 0 to 2; a type
            // outside that range prints as "other" instead of reading past the array.
            static const char* const kinds[] = {"input", "output", "global"};
            const char* kind = node.type >= 0 && node.type < 3 ? kinds[node.type] : "other";
            std::printf("    MIDI %s node:      \"%s\", channel mask %s\n", kind, node.name,
                        Hex32(node.channelMask).c_str());
            ++midi;
        }
    }
    if (midi == 0) {
        std::printf("    MIDI nodes:           none\n");
    }
    std::printf("    meters:               %d\n", static_cast<int>(c.numMeters));
    std::printf("    aux output stems:     %d\n", static_cast<int>(c.numAuxOutputStems));
    std::printf("    render callback:      %s\n", c.renderCallback ? "yes" : "none");
}

} // namespace

int RunDescribe(const HostOptions& options, const std::vector<std::string>& args)
{
    if (!args.empty()) {
        throw HostError("describe takes no arguments (got \"" + args.front() + "\")", HostError::kUsage);
    }
    HostBundle bundle(options.bundlePath);
    const AAX_SPlugInDefinition& def = bundle.Definition();

    std::printf("bundle: %s\n", bundle.SharedObjectPath().c_str());
    std::printf("manufacturer: %s\n", def.manufacturerName);
    const uint32_t v = def.packageVersion;
    // The low two bytes are the last two version parts and the bits above them the first:
    // 0x00010203 prints as 1.2.3.
    std::printf("package version: %s (%u.%u.%u)\n", Hex32(v).c_str(), v >> 16, (v >> 8) & 0xFFu, v & 0xFFu);
    for (int32_t i = 0; i < def.numPackageNames; ++i) {
        std::printf("package name: %s\n", def.packageNames[i]);
    }
    for (int32_t e = 0; e < def.numEffects; ++e) {
        const AAX_SEffectDefinition& effect = def.effects[e];
        std::printf("effect %d: %s\n", static_cast<int>(e), effect.effectID);
        for (int32_t i = 0; i < effect.numNames; ++i) {
            std::printf("  name: %s\n", effect.names[i]);
        }
        std::printf("  category: %s\n", CategoryText(effect.categories).c_str());
        std::string procs;
        for (int32_t i = 0; i < effect.numProcPtrs; ++i) {
            if (i > 0) {
                procs += ", ";
            }
            procs += ProcPtrText(effect.procPtrIDs[i]);
        }
        std::printf("  creation functions: %s\n", procs.empty() ? "none" : procs.c_str());
        for (int32_t i = 0; i < effect.numComponents; ++i) {
            // An effect's components are a run in the bundle-wide list, beginning at
            // firstComponent: with 2 there and 3 components, entries 2, 3 and 4 print as component
            // 0, 1 and 2.
            PrintComponent(static_cast<int>(i), *bundle.Components()[static_cast<std::size_t>(effect.firstComponent + i)]);
        }
    }

    // front() below needs at least one component. Without one the command still succeeds, having
    // printed the declarations.
    if (bundle.Components().empty()) {
        std::printf("host parameters: no component to make an instance from\n");
        return 0;
    }
    // Only the first component is instantiated, so the list below is what that one has. Declared
    // after bundle, the instance is destroyed before the bundle it was made from.
    HostInstance instance(bundle, *bundle.Components().front(), kDescribeRate);
    std::printf("host parameters (%zu):\n", instance.Parameters().size());
    // The column widths here match those of the row format below; change both together.
    std::printf("  %-14s %-20s %-8s %-8s %-8s %-6s %-10s %s\n", "ID", "name", "min", "max", "default",
                "steps", "kind", "display: default / min / max");
    for (const HostParameter& p : instance.Parameters()) {
        // Display takes a normalized value, so 0.0 and 1.0 are the ends of the range, while the
        // min and max columns are in the parameter's own units. The order follows the heading:
        // default, min, max.
        const std::string display = instance.Display(p, p.defaultNormalized) + " / " + instance.Display(p, 0.0) +
                                    " / " + instance.Display(p, 1.0);
        // Quoted before formatting, so the padding of the 20-character column falls outside the
        // quotes.
        std::string quoted = "\"";
        quoted += p.name;
        quoted += '"';
        std::printf("  %-14s %-20s %-8s %-8s %-8s %-6d %-10s %s%s\n", p.id.c_str(), quoted.c_str(),
                    NumberText(p.minValue).c_str(), NumberText(p.maxValue).c_str(),
                    NumberText(p.defaultValue).c_str(), p.numSteps, p.discrete ? "discrete" : "continuous",
                    display.c_str(), p.automatable ? "" : " (not automatable)");
    }
    return 0;
}

} // namespace dorvant_host
