ardour { ["type"] = "dsp", name = "VTR Tones", category = "Utility", license = "MIT", author = "tests",
         description = "A steady 1 kHz sine on every channel at the level of its parameter (dBFS; -200 or less is silence)" }

function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end

function dsp_params ()
  local params = {}
  for c = 1, 8 do
    params[c] = { ["type"] = "input", name = "Level " .. c, min = -200, max = 0, default = -200 }
  end
  return params
end

local rate, position = 48000, 0
function dsp_init (r) rate = r end

function dsp_run (ins, outs, n_samples)
  local levels = CtrlPorts:array ()
  local step = 2 * math.pi * 1000 / rate
  for c = 1, #outs do
    local out = outs[c]:array ()
    local level = levels[c] or -200
    local gain = level > -200 and 10 ^ (level / 20) or 0
    for i = 1, n_samples do
      out[i] = gain * math.sin (step * ((position + i - 1) % rate))
    end
  end
  position = (position + n_samples) % rate
end
