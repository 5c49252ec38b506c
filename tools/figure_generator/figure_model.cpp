/*
 * Builds the seven runs in RunPlans order, each builder made with its plan's material, and throws
 * std::logic_error naming the run when its triangle count differs from its plan; a change to any
 * part builder therefore needs the matching count in RunPlans.
 */
#include "figure_model.h"

#include <stdexcept>
#include <string>

namespace figure {

std::vector<Run> buildFigure() {
    std::vector<RunBuilder> builders;
    for (const RunPlan& plan : RunPlans) builders.emplace_back(plan.material);
    // Builder indices follow RunPlans: 0 is the left hand (side +1), 2 the right (side -1).
    buildHand(builders[0], 1);
    buildBody(builders[1]);
    buildHand(builders[2], -1);
    buildAntenna(builders[3]);
    buildHeadShell(builders[4]);
    buildFaceScreen(builders[5]);
    buildFaceFrameAndEars(builders[6]);

    std::vector<Run> runs;
    for (std::size_t i = 0; i < builders.size(); ++i) {
        if (builders[i].triangleCount() != static_cast<std::size_t>(RunPlans[i].triangles))
            throw std::logic_error("buildFigure(): run " + std::to_string(i) + " (" + RunPlans[i].material +
                                   ") expected " + std::to_string(RunPlans[i].triangles) + " triangles but got " +
                                   std::to_string(builders[i].triangleCount()));
        runs.push_back(builders[i].finish());
    }
    return runs;
}

}  // namespace figure
