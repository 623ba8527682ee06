-- Store tables TarvoSat reads and writes, for a store database on SQLite.
-- Safe to run again: every table is created only when missing.
-- Date-times are kept as the text the service writes ('dd/mm/yyyy hh:mm:ss').
-- nfe_sat_documento lacks the service's own columns (COD_SESSAO,
-- COD_SESSAO_CONSULTA, COD_VERSAO_SAT, CFE_SAT_BEF, CFE_SAT_AFT, ID_ORIGEM):
-- the service adds them when it starts.

-- The work queue: one row per sale, cancellation, status or session query.
create table if not exists nfe_sat_documento (
	cod_vnd_nota int not null default 0,
	FLG_TIPO char(1) null,
	flg_enviada char(1) not null default 'F',
	documento_xml text null,
	id varchar(64) null,
	seq_cxa int null,
	json_config text null,
	cod_fun int null,
	cod_cli int null,
	cod_resposta int null,
	resposta varchar(500) null,
	data_resposta datetime null,
	sat_serie int null,
	sat_cfe int null,
	nf_chave varchar(44) null,
	tipo_cartao int null,
	bandeira varchar(60) null,
	cod_rede varchar(60) null,
	flg_dc char(1) null,
	nsu varchar(60) null,
	rede_adquirente varchar(60) null,
	autorizacao varchar(60) null,
	parcelas varchar(10) null,
	cnpj_adquirente varchar(14) null,
	num_cartao varchar(30) null
);
create index if not exists ix_nfe_sat_documento_flg_enviada on nfe_sat_documento (flg_enviada);
create index if not exists ix_nfe_sat_documento_cod_vnd_nota on nfe_sat_documento (cod_vnd_nota);

-- The device configuration and its published status (first row only).
create table if not exists nfe_sat_cfg (
	Numero_Caixa int null,
	codigo_ativacao varchar(32) null,
	assinatura_ac varchar(512) null,
	Chave_Acesso_Validador varchar(64) null,
	Chave_Requisicao varchar(64) null,
	sat_serie varchar(20) null,
	sat_status varchar(30) null,
	lan_status varchar(20) null,
	ultimo_cupom_sat int null,
	ultimo_cupom_sefaz int null,
	data_ultimo_cupom datetime null,
	data_ultima_comunicacao datetime null,
	data_ultimo_status datetime null
);

-- The store's identity (first row only).
create table if not exists loja (
	cod_loja int not null primary key,
	cnpj varchar(14) null,
	uf char(2) null,
	ie varchar(20) null,
	cod_uf varchar(2) null
);

-- Sale headers.
create table if not exists vnd_nota (
	cod_loja int not null,
	cod_vnd_nota int not null primary key,
	data_emissao datetime null,
	data_movimento datetime null,
	hora_emissao varchar(8) null,
	cod_func int null,
	cod_cli int null,
	flg_forma_pag char(1) null,
	vlr_total decimal(15,4) null,
	vlr_dinheiro decimal(15,4) null,
	vlr_cheque decimal(15,4) null,
	vlr_cartao decimal(15,4) null,
	vlr_prazo decimal(15,4) null,
	vlr_desconto decimal(15,4) null,
	vlr_acrescimo decimal(15,4) null,
	vlr_troco decimal(15,4) null,
	cod_versao_app decimal(5,2) null,
	nf_modelo int null,
	nf_serie int null,
	nf_numero int null,
	nf_chave varchar(44) null,
	nf_cnf int null,
	sat_serie int null,
	cnpj varchar(14) null,
	chk_cupom_excluido char(1) null default 'F',
	chk_cancelado_ecf char(1) null default 'F',
	chk_exportado char(1) null default 'F',
	data_cancel datetime null,
	cod_func_cancel int null
);
create index if not exists ix_vnd_nota_nf_serie on vnd_nota (nf_serie);

-- Sale items.
create table if not exists vnd_item (
	cod_loja int not null,
	cod_vnd_nota int not null,
	cod_vend int null,
	vlr_preco_custo decimal(15,4) null,
	cod_pis int null,
	cod_cofins int null,
	nf_cst_icms varchar(3) null,
	nf_csosn char(1) null,
	flg_situacao_trib char(1) null,
	item int not null,
	nf_item int null,
	cod_prod varchar(60) null,
	codigo_barras varchar(14) null,
	flg_unidade_venda varchar(6) null,
	descprod varchar(120) null,
	qtde_saida decimal(15,4) null,
	vlr_desconto decimal(15,4) null,
	vlr_acrescimo decimal(15,4) null,
	vlr_preco_unit decimal(15,4) null,
	vlr_preco_total decimal(15,4) null,
	data_saida datetime null,
	hora_saida varchar(8) null,
	nf_cfop varchar(4) null,
	nf_cest varchar(7) null,
	nf_ncm varchar(8) null,
	vlr_rateio decimal(15,4) null default 0,
	chk_excluido char(1) null default 'F',
	chk_exportado char(1) null default 'F',
	chk_cancelado_ecf char(1) null default 'F',
	primary key (cod_vnd_nota, item)
);

-- Payment-method totals of a sale, one row per CF-e payment.
create table if not exists vnd_nota_forma_pag (
	cod_vnd_nota int not null,
	cod_forma_nfe int null,
	forma_primaria int null,
	vlr_total decimal(15,4) null
);
create index if not exists ix_vnd_nota_forma_pag_cod_vnd_nota on vnd_nota_forma_pag (cod_vnd_nota);

-- Card transactions.
create table if not exists Cad_TEF (
	COD_VND_NOTA int not null,
	TIPO_CARTAO int null,
	VLR_VALOR decimal(15,4) null,
	REDE_CARTAO varchar(60) null,
	COD_REDE varchar(60) null,
	FLG_DC char(1) null,
	NSU varchar(60) null,
	AUTORIZACAO varchar(60) null,
	REDE_ADQUIRENTE varchar(60) null,
	CNPJ varchar(14) null,
	NUM_CARTAO varchar(30) null,
	PARCELAS varchar(10) null,
	ID varchar(12) null
);
create index if not exists ix_cad_tef_cod_vnd_nota on Cad_TEF (COD_VND_NOTA);

-- The buyer named on a coupon.
create table if not exists id_cupom (
	cupom int not null,
	documento varchar(14) null,
	nome varchar(60) null
);

-- Products, for the last cost of a sold item.
create table if not exists produto (
	cod_prod int not null primary key,
	descricao varchar(120) null,
	vlr_ultimo_custo decimal(15,4) null
);
