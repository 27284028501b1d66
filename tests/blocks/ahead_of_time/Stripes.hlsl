// The stripes block's shaders, compiled when the block is built: the block
// carries their bytecode and never calls a compiler. Written in what Wine's
// compiler takes (no frac, no ternary, no loops), since that compiler makes
// the bytecode here; fxc on Windows takes the same text.
cbuffer Stripes : register(b0) {
    float4 tint;
    float4 shape;  // stripes across the target, its width in pixels, unused, unused
};
float4 vs_main(float2 position : POSITION) : SV_POSITION { return float4(position, 0.0, 1.0); }
float4 ps_main(float4 position : SV_POSITION) : SV_TARGET {
    float band = position.x / shape.y * shape.x;
    float odd = band - 2.0 * floor(band * 0.5);
    return float4(tint.rgb * lerp(0.5, 1.0, (float)(odd >= 1.0)), tint.a);
}
