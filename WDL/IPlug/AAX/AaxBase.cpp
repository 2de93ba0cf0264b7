// The base classes of the AAX interface layer.
#include "WDL/IPlug/AAX/AaxBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Converts parameter values between the host's 0..1 scale, real values and text, and gives the
// host-created objects default answers for derived classes to override. A parameter stores just
// its normalised value; the real value and text are worked out on request through its own taper
// and display delegates. The effect-parameters base finds parameters by id text and forwards the
// host's reads and writes to them. The GUI base turns container changes into create and delete
// hooks.
void AAX_CopyText(const std::string& text, char* out, int32_t size)
{
  if (!out || size <= 0)
    return;
  // One byte is kept for the terminator: with size 4, "Gain" becomes "Gai". The cut counts bytes,
  // not characters.
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// ---- Delegates ----

double AAX_CLinearTaperDelegate::ConstrainRealValue(double value) const
{
  // The range may run downwards (minimum above maximum), but std::clamp needs its bounds in order.
  const double lo = std::min(mMin, mMax);
  const double hi = std::max(mMin, mMax);
  // NaN compares false with both bounds and would pass through std::clamp unchanged, so it is
  // replaced by the lower bound first.
  double v = std::isnan(value) ? lo : std::clamp(value, lo, hi);
  if (mInteger)
    v = std::round(v);
  return v;
}

double AAX_CLinearTaperDelegate::NormalizedToReal(double normalized) const
{
  const double n = std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0);
  // For -60..0, 0.25 gives -45. For an integer range 0..4, 0.3 gives 1.2, which is rounded to 1.
  return ConstrainRealValue(mMin + n * (mMax - mMin));
}

double AAX_CLinearTaperDelegate::RealToNormalized(double real) const
{
  // Equal bounds would make the division below 0/0.
  if (mMax == mMin)
    return 0.0;
  // A downward range works because both differences change sign: from 10 to 0, real 4 gives -6 /
  // -10 = 0.6. Integer tapers snap first, so 1.2 in 0..4 gives 0.25.
  return std::clamp((ConstrainRealValue(real) - mMin) / (mMax - mMin), 0.0, 1.0);
}

std::string AAX_CStringDisplayDelegate::ValueToString(double real) const
{
  const double i = std::round(real - mMin);
  // The check is made on the double because converting NaN, a negative or a too large value to
  // size_t is undefined. With minimum 1, real 2.6 rounds to index 2, the third text.
  if (std::isnan(i) || i < 0.0 || i >= static_cast<double>(mTexts.size()))
    return std::string();
  return mTexts[static_cast<size_t>(i)];
}

std::string AAX_CNumberDisplayDelegate::ValueToString(double real) const
{
  char text[64];
  // The precision is limited to 0..12, and snprintf cuts a very long number to fit the buffer.
  std::snprintf(text, sizeof(text), "%.*f", std::clamp(mDecimals, 0, 12), real);
  return text;
}

std::string AAX_CUnitDisplayDelegateDecorator::ValueToString(double real) const
{
  std::string text = mInner->ValueToString(real);
  if (!mUnit.empty())
    text += " " + mUnit;
  return text;
}

// ---- Parameters ----

AAX_CParameter::AAX_CParameter(std::string id, std::string name, double defaultReal,
                               const AAX_ITaperDelegate& taper, const AAX_IDisplayDelegate& display,
                               bool automatable)
    : mId(std::move(id)), mName(std::move(name)), mTaper(taper.Clone()), mDisplay(display.Clone()),
      mAutomatable(automatable)
{
  // The default is given as a real value, so it goes through the cloned taper, which the
  // initialiser list has already set.
  SetNormalizedValue(mTaper->RealToNormalized(defaultReal));
}

void AAX_CParameter::SetNormalizedValue(double normalized)
{
  mNormalized.store(std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0));
}

// ---- Effect parameters ----

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
  mController = controller;
  mTransport = controller ? controller->GetTransport() : nullptr;
  // Runs last so that an override can already use Controller() and Transport(); its result becomes
  // the result of Initialize.
  return EffectInit();
}

// Linear search by exact text. The returned pointer stays valid when parameters are added later,
// since the vector moves the owning pointers and not the parameters.
AAX_CParameter* AAX_CEffectParameters::FindParameter(const char* id) const
{
  if (!id)
    return nullptr;
  for (const auto& p : mParameterManager)
    if (p->Identifier() == id)
      return p.get();
  return nullptr;
}

bool AAX_CEffectParameters::AddParameter(std::unique_ptr<AAX_CParameter> parameter)
{
  // The null test must come before the id is read. A rejected parameter is destroyed here, as the
  // function owns it by value.
  if (!parameter || FindParameter(parameter->Identifier().c_str()))
    return false;
  mParameterManager.push_back(std::move(parameter));
  return true;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const
{
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = static_cast<int32_t>(mParameterManager.size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, char* id, int32_t size) const
{
  if (index < 0 || index >= static_cast<int32_t>(mParameterManager.size()))
    return AAX_ERROR_INVALID_PARAMETER_ID;
  AAX_CopyText(mParameterManager[static_cast<size_t>(index)]->Identifier(), id, size);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName(const char* id, char* name, int32_t size) const
{
  const AAX_CParameter* p = FindParameter(id);
  if (!p)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  AAX_CopyText(p->Name(), name, size);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(const char* id, int32_t* steps) const
{
  const AAX_CParameter* p = FindParameter(id);
  // A null output pointer gets the same code as an unknown id.
  if (!p || !steps)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  *steps = p->GetNumberOfSteps();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterType(const char* id, int32_t* type) const
{
  const AAX_CParameter* p = FindParameter(id);
  if (!p || !type)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  *type = p->GetType();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(const char* id, double* value) const
{
  const AAX_CParameter* p = FindParameter(id);
  if (!p || !value)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  *value = p->GetNormalizedValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(const char* id, char* text, int32_t size) const
{
  const AAX_CParameter* p = FindParameter(id);
  if (!p)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  AAX_CopyText(p->GetValueString(), text, size);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(const char* id, double value)
{
  // Goes through the virtual call, so an override of UpdateParameterNormalizedValue also sees the
  // host's changes.
  return UpdateParameterNormalizedValue(id, value);
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(const char* id, double value)
{
  AAX_CParameter* p = FindParameter(id);
  if (!p)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  // The value is clamped by the parameter; the change counter is not advanced here.
  p->SetNormalizedValue(value);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(char* id, int32_t size) const
{
  // Answers the fixed id whether or not a parameter with it has been added.
  AAX_CopyText(kMasterBypassId, id, size);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* changes) const
{
  if (!changes)
    return AAX_ERROR_NULL_OBJECT;
  *changes = mNumPlugInChanges.load();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(int32_t field, void* data, uint32_t size) const
{
  if (data && size)
    std::memset(data, 0, size);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const
{
  // The base has no chunks, so the calls below reject every index and id. A class that stores
  // state has to override them as a group to keep the answers consistent.
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID* id) const
{
  if (id)
    *id = 0;
  return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, uint32_t* size) const
{
  if (size)
    *size = 0;
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) const
{
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*)
{
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, bool* equal) const
{
  // With no chunks there is nothing that could differ.
  if (equal)
    *equal = true;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::RenderAudio_Hybrid(AAX_SHybridRenderInfo*)
{
  return AAX_ERROR_UNIMPLEMENTED;
}

// ---- GUI ----

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* effectParameters)
{
  // Set before the hook so that CreateViewContents can use GetEffectParameters().
  mEffectParameters = effectParameters;
  CreateViewContents();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
  // A second call finds the container already null and runs no hook.
  return SetViewContainer(nullptr);
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
  if (container == mViewContainer)
    return AAX_SUCCESS;
  // The delete hook still sees the old container and the create hook already sees the new one.
  // Going from one container to another runs both; going to null runs only the delete hook.
  if (mViewContainer)
    DeleteViewContainer();
  mViewContainer = container;
  if (mViewContainer)
    CreateViewContainer();
  return AAX_SUCCESS;
}

// ---- Host processor ----

AAX_Result AAX_CHostProcessor::Initialize(AAX_IEffectParameters* effectParameters)
{
  mEffectParameters = effectParameters;
  return AAX_SUCCESS;
}
