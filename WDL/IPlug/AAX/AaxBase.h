#pragma once
// The plug-in-side base classes of our AAX interface layer (AaxInterface.h): the parameter
// manager with its parameters and their taper and display delegates, and the default behaviour
// of the three objects a host creates (effect parameters, GUI, host processor). The wrapper's
// classes derive from these and override what the meter needs.
//
// Threads: parameters and the change counter may be read from any thread (atomics); the
// parameter manager is filled during initialisation only, on the host's main thread.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/AAX/AaxInterface.h"

// ---- Delegates ----

// Maps a parameter's normalised value (0..1) to its real value and back.
class AAX_ITaperDelegate
{
public:
  virtual ~AAX_ITaperDelegate() = default;
  virtual AAX_ITaperDelegate* Clone() const = 0;
  virtual double GetMaximumValue() const = 0;
  virtual double GetMinimumValue() const = 0;
  virtual double ConstrainRealValue(double value) const = 0;
  virtual double NormalizedToReal(double normalized) const = 0;
  virtual double RealToNormalized(double real) const = 0;
};

// Writes the text of a real value.
class AAX_IDisplayDelegate
{
public:
  virtual ~AAX_IDisplayDelegate() = default;
  virtual AAX_IDisplayDelegate* Clone() const = 0;
  virtual std::string ValueToString(double real) const = 0;
};

// false / true: normalised values from 0.5 up are true.
class AAX_CBinaryTaperDelegate final : public AAX_ITaperDelegate
{
public:
  AAX_ITaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
  double GetMaximumValue() const override { return 1.0; }
  double GetMinimumValue() const override { return 0.0; }
  double ConstrainRealValue(double value) const override { return value >= 0.5 ? 1.0 : 0.0; }
  double NormalizedToReal(double normalized) const override { return normalized >= 0.5 ? 1.0 : 0.0; }
  double RealToNormalized(double real) const override { return real >= 0.5 ? 1.0 : 0.0; }
};

// Linear from minimum to maximum; integer parameters round to whole values.
class AAX_CLinearTaperDelegate final : public AAX_ITaperDelegate
{
public:
  AAX_CLinearTaperDelegate(double minimum, double maximum, bool integer)
      : mMin(minimum), mMax(maximum), mInteger(integer) {}
  AAX_ITaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
  double GetMaximumValue() const override { return mMax; }
  double GetMinimumValue() const override { return mMin; }
  double ConstrainRealValue(double value) const override;
  double NormalizedToReal(double normalized) const override;
  double RealToNormalized(double real) const override;

private:
  double mMin;
  double mMax;
  bool mInteger;
};

// The two texts of false and true, in this order.
class AAX_CBinaryDisplayDelegate final : public AAX_IDisplayDelegate
{
public:
  AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText) : mFalse(falseText), mTrue(trueText) {}
  AAX_IDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
  std::string ValueToString(double real) const override { return real >= 0.5 ? mTrue : mFalse; }

private:
  std::string mFalse;
  std::string mTrue;
};

// One text per whole value from minimum up.
class AAX_CStringDisplayDelegate final : public AAX_IDisplayDelegate
{
public:
  AAX_CStringDisplayDelegate(std::vector<std::string> texts, double minimum) : mTexts(std::move(texts)), mMin(minimum) {}
  AAX_IDisplayDelegate* Clone() const override { return new AAX_CStringDisplayDelegate(*this); }
  std::string ValueToString(double real) const override;

private:
  std::vector<std::string> mTexts;
  double mMin;
};

// The number with a fixed count of decimals.
class AAX_CNumberDisplayDelegate final : public AAX_IDisplayDelegate
{
public:
  explicit AAX_CNumberDisplayDelegate(int decimals = 2) : mDecimals(decimals) {}
  AAX_IDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
  std::string ValueToString(double real) const override;

private:
  int mDecimals;
};

// Another delegate's text followed by a space and the unit.
class AAX_CUnitDisplayDelegateDecorator final : public AAX_IDisplayDelegate
{
public:
  AAX_CUnitDisplayDelegateDecorator(const AAX_IDisplayDelegate& inner, std::string unit)
      : mInner(inner.Clone()), mUnit(std::move(unit)) {}
  AAX_CUnitDisplayDelegateDecorator(const AAX_CUnitDisplayDelegateDecorator& other)
      : mInner(other.mInner->Clone()), mUnit(other.mUnit) {}
  AAX_IDisplayDelegate* Clone() const override { return new AAX_CUnitDisplayDelegateDecorator(*this); }
  std::string ValueToString(double real) const override;

private:
  std::unique_ptr<AAX_IDisplayDelegate> mInner;
  std::string mUnit;
};

// ---- Parameters ----

// Discrete or continuous, as the host shows it.
enum AAX_EParameterType : int32_t
{
  AAX_eParameterType_Discrete = 0,
  AAX_eParameterType_Continuous = 1,
};

// One host-visible parameter: id text, name, its normalised value and its delegates.
class AAX_CParameter
{
public:
  // The taper and display delegates are copied.
  AAX_CParameter(std::string id, std::string name, double defaultReal, const AAX_ITaperDelegate& taper,
                 const AAX_IDisplayDelegate& display, bool automatable);

  const std::string& Identifier() const { return mId; }
  const std::string& Name() const { return mName; }
  bool Automatable() const { return mAutomatable; }
  int32_t GetNumberOfSteps() const { return mSteps; }
  void SetNumberOfSteps(int32_t steps) { mSteps = steps; }
  int32_t GetType() const { return mType; }
  void SetType(int32_t type) { mType = type; }
  // The normalised value, clamped to 0..1 (NaN counts as 0). Any thread.
  double GetNormalizedValue() const { return mNormalized.load(); }
  void SetNormalizedValue(double normalized);
  double GetRealValue() const { return mTaper->NormalizedToReal(GetNormalizedValue()); }
  std::string GetValueString() const { return mDisplay->ValueToString(GetRealValue()); }
  const AAX_ITaperDelegate& Taper() const { return *mTaper; }

private:
  std::string mId;
  std::string mName;
  std::unique_ptr<AAX_ITaperDelegate> mTaper;
  std::unique_ptr<AAX_IDisplayDelegate> mDisplay;
  std::atomic<double> mNormalized{0.0};
  int32_t mSteps = 0;
  int32_t mType = AAX_eParameterType_Continuous;
  bool mAutomatable = true;
};

// ---- The three host-created objects ----

// The effect-parameters base: the parameter manager, the host's controller and transport, and
// the change counter the host reads.
class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
  // The id of the master-bypass parameter.
  static constexpr const char* kMasterBypassId = "MasterBypassID";

  AAX_CEffectParameters() = default;
  virtual ~AAX_CEffectParameters() = default;

  // Keeps the controller and its transport, then EffectInit().
  AAX_Result Initialize(AAX_IController* controller) override;
  AAX_Result Uninitialize() override { return AAX_SUCCESS; }
  AAX_Result GetNumberOfParameters(int32_t* count) const override;
  AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t size) const override;
  AAX_Result GetParameterName(const char* id, char* name, int32_t size) const override;
  AAX_Result GetParameterNumberOfSteps(const char* id, int32_t* steps) const override;
  AAX_Result GetParameterType(const char* id, int32_t* type) const override;
  AAX_Result GetParameterNormalizedValue(const char* id, double* value) const override;
  AAX_Result GetParameterValueString(const char* id, char* text, int32_t size) const override;
  // UpdateParameterNormalizedValue(id, value).
  AAX_Result SetParameterNormalizedValue(const char* id, double value) override;
  AAX_Result GetMasterBypassParameter(char* id, int32_t size) const override;
  AAX_Result GetNumberOfChanges(int32_t* changes) const override;
  // Zero-fills the field.
  AAX_Result ResetFieldData(int32_t field, void* data, uint32_t size) const override;
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
  AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const override;
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
  AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal) const override;
  AAX_Result RenderAudio_Hybrid(AAX_SHybridRenderInfo* info) override;

  // Sets the parameter's normalised value: -20001 when no parameter has the id.
  virtual AAX_Result UpdateParameterNormalizedValue(const char* id, double value);
  // The own transport interface (from the controller; null without one).
  AAX_ITransport* Transport() const { return mTransport; }
  AAX_IController* Controller() const { return mController; }

protected:
  // The plug-in's own initialisation. Base: nothing.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
  // The parameter of the id, or null.
  AAX_CParameter* FindParameter(const char* id) const;
  // Adds a parameter unless its id exists; returns whether it was added.
  bool AddParameter(std::unique_ptr<AAX_CParameter> parameter);
  void CountChange() const { mNumPlugInChanges.fetch_add(1); }

  AAX_IController* mController = nullptr;
  AAX_ITransport* mTransport = nullptr;
  std::vector<std::unique_ptr<AAX_CParameter>> mParameterManager;
  mutable std::atomic<int32_t> mNumPlugInChanges{0};
};

// The GUI base: keeps the effect parameters and the host's view container and calls the view
// hooks as the host binds and unbinds them.
class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
  virtual ~AAX_CEffectGUI() = default;
  AAX_Result Initialize(AAX_IEffectParameters* effectParameters) override;
  // Deletes the view container's contents when a container is bound.
  AAX_Result Uninitialize() override;
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  AAX_Result GetViewSize(AAX_Point* size) const override { return AAX_SUCCESS; }
  AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

protected:
  virtual void CreateViewContents() {}
  virtual void CreateViewContainer() {}
  virtual void DeleteViewContainer() {}
  AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
  AAX_IEffectParameters* mEffectParameters = nullptr;
  AAX_IViewContainer* mViewContainer = nullptr;
};

// The host-processor base: keeps the effect parameters; every hook answers success.
class AAX_CHostProcessor : public AAX_IHostProcessor
{
public:
  virtual ~AAX_CHostProcessor() = default;
  AAX_Result Initialize(AAX_IEffectParameters* effectParameters) override;
  AAX_Result Uninitialize() override { return AAX_SUCCESS; }
  AAX_Result RenderAudio(const float* const inputs[], int32_t inputCount, float* const outputs[],
                         int32_t outputCount, int32_t* windowSize) override { return AAX_SUCCESS; }
  AAX_Result AnalyzeAudio(const float* const inputs[], int32_t inputCount, int32_t* windowSize) override
  {
    return AAX_SUCCESS;
  }
  AAX_Result PreAnalyze() override { return AAX_SUCCESS; }
  AAX_Result PostAnalyze() override { return AAX_SUCCESS; }
  AAX_Result PreRender() override { return AAX_SUCCESS; }
  AAX_Result PostRender() override { return AAX_SUCCESS; }
  AAX_Result GetClipNameSuffix(int32_t maxLength, char* suffix) const override { return AAX_SUCCESS; }

protected:
  AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }

private:
  AAX_IEffectParameters* mEffectParameters = nullptr;
};

// Copies text into a buffer of size bytes (terminated; nothing for a null buffer or size <= 0).
void AAX_CopyText(const std::string& text, char* out, int32_t size);
