/*
 * Forwards colour names to the colour utilities' builder and joins the resulting gradient with the
 * style words; errors come out only at Build.
 */
#include "gradient/gradientBuilder.h"

#include <utility>

namespace gradient {

GradBuilder& GradBuilder::HtmlColors(std::span<const std::string_view> names) {
  builder.HtmlColors(names);
  return *this;
}

sys::Result<Gradient> GradBuilder::Build() const {
  auto [grad, err] = builder.Build();
  // Parts of a structured binding are copied into the result unless moved explicitly.
  return {Gradient{std::move(grad), styles}, std::move(err)};
}

GradBuilder NewGradientBuilder() { return GradBuilder{}; }

sys::Result<Gradient> NewGradient(std::span<const std::string_view> names) {
  GradBuilder builder = NewGradientBuilder();
  builder.HtmlColors(names);
  return builder.Build();
}

}  // namespace gradient
