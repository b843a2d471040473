-- What a private session needs of the session manager: the session items
-- that stand for nodes and links, the choice of the default sink (not
-- stored), and the policy that links each new stream to it and moves
-- streams when the default changes.
local policy = { ["move"] = true, ["follow"] = true, ["audio.no-dsp"] = false }

components = {
  { "libwireplumber-module-metadata", type = "module" },
  { "libwireplumber-module-si-node", type = "module" },
  { "libwireplumber-module-si-audio-adapter", type = "module" },
  { "libwireplumber-module-si-standard-link", type = "module" },
  { "libwireplumber-module-si-audio-endpoint", type = "module" },
  { "libwireplumber-module-default-nodes-api", type = "module" },
  { "libwireplumber-module-default-nodes", type = "module", args = { ["use-persistent-storage"] = false } },
  { "create-item.lua", type = "script/lua", args = policy },
  { "policy-node.lua", type = "script/lua", args = policy },
}
